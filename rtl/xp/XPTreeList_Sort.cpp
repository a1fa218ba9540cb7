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
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>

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

bool FoldsCase(TdxTreeList& tree) { return tree.Options().Contains(aoCaseInsensitive); }

void AppendKeyOf(std::string& out, bool foldCase, std::u16string_view text) {
    const std::string utf8 = velmora::rtl::Utf16ToUtf8(text);
    AppendValueStringKey(out, foldCase ? AnsiUpperCase(utf8) : utf8);
}

TValueStringKey KeyOf(bool foldCase, std::u16string_view text) {
    TValueStringKey key;
    AppendKeyOf(key.Bytes, foldCase, text);
    return key;
}

// The first eight bytes of a key from Offset on, most significant first, zeros past its end: two
// keys whose heads differ order as their heads do, since a key that ends sorts first.
uint64_t KeyHead(std::string_view key, size_t offset) {
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i) head = head << 8 | (offset + i < key.size() ? uint8_t(key[offset + i]) : 0u);
    return head;
}

// The rank of each row's key in one column among the keys of all rows: rows with equal keys
// share a rank. Equal texts share a key, so each distinct text is keyed and ranked once (a
// column of a few values among thousands of rows, or an empty one, costs little). The keys lie
// in one block, and the sort compares the eight bytes after the start all keys share before it
// reads the keys themselves.
std::vector<int> KeyRanks(const std::vector<TdxTreeListNode*>& nodes, int dataIndex, bool foldCase) {
    std::unordered_map<std::u16string_view, int> distinct;
    distinct.reserve(nodes.size());
    std::string block;
    std::vector<size_t> ends;
    ends.reserve(nodes.size());
    std::vector<int> ranks(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto [it, added] = distinct.try_emplace(nodes[i]->ValueRef(dataIndex), int(ends.size()));
        if (added) {
            AppendKeyOf(block, foldCase, it->first);
            ends.push_back(block.size());
        }
        ranks[i] = it->second;
    }
    const std::string_view all = block;
    auto key = [&](size_t k) { return all.substr(k == 0 ? 0 : ends[k - 1], ends[k] - (k == 0 ? 0 : ends[k - 1])); };
    size_t shared = ends.empty() ? 0 : key(0).size();
    for (size_t k = 1; k < ends.size() && shared > 0; ++k) {
        const std::string_view a = key(0), b = key(k);
        size_t same = 0;
        while (same < shared && same < b.size() && a[same] == b[same]) ++same;
        shared = same;
    }
    struct TEntry {
        uint64_t Head;
        int Key;
    };
    std::vector<TEntry> entries(ends.size());
    for (size_t k = 0; k < ends.size(); ++k) entries[k] = {KeyHead(key(k), shared), int(k)};
    auto less = [&](const TEntry& x, const TEntry& y) {
        if (x.Head != y.Head) return x.Head < y.Head;
        return key(size_t(x.Key)).substr(shared) < key(size_t(y.Key)).substr(shared);
    };
    // Keys that compare equal share a rank whatever their order, so the sort need not be stable.
    std::sort(entries.begin(), entries.end(), less);
    std::vector<int> rankOfKey(ends.size());
    int rank = 0;
    for (size_t j = 0; j < entries.size(); ++j) {
        if (j > 0 && less(entries[j - 1], entries[j])) ++rank;
        rankOfKey[size_t(entries[j].Key)] = rank;
    }
    for (int& r : ranks) r = rankOfKey[size_t(r)];
    return ranks;
}

// CompareText over UTF-16 texts: ASCII letters folded, everything else by code point. Equal
// units are passed over first: rows that tie on their keys often share long prefixes.
int CompareTextWide(std::u16string_view a, std::u16string_view b) {
    auto rank = [](char16_t c) -> unsigned {
        if (c >= 'a' && c <= 'z') return c - 32u;
        return c < 0xD800 ? c : c >= 0xE000 ? c - 0x800u : c + 0x2000u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const unsigned x = rank(a[i]), y = rank(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareAllTexts(int columnCount, const TdxTreeListNode* a, const TdxTreeListNode* b) {
    for (int c = 0; c < columnCount; ++c)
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
    const bool foldCase = FoldsCase(tree);
    std::vector<TValueStringKey> ka, kb;
    for (const TKeyColumn& c : columns) {
        ka.push_back(KeyOf(foldCase, a->ValueRef(c.DataIndex)));
        kb.push_back(KeyOf(foldCase, b->ValueRef(c.DataIndex)));
    }
    if (const int r = CompareKeys(ka.data(), kb.data(), columns)) return r;
    if (const int r = CompareAllTexts(tree.ColumnCount(), a, b)) return r;
    return a->Index() < b->Index() ? -1 : a->Index() > b->Index() ? 1 : 0;
}

// The texts of the columns where the rows differ at all (a column with the same text in every
// row never breaks a tie), copied row by row into one block: the sort reads them there rather
// than from texts spread over the rows.
class TTieTexts {
public:
    TTieTexts(const std::vector<TdxTreeListNode*>& nodes, int columnCount) {
        std::vector<bool> differs(size_t(std::max(columnCount, 0)));
        int undecided = columnCount;
        for (size_t i = 1; i < nodes.size() && undecided > 0; ++i)
            for (int c = 0; c < columnCount; ++c)
                if (!differs[size_t(c)] && nodes[i]->ValueRef(c) != nodes[0]->ValueRef(c)) {
                    differs[size_t(c)] = true;
                    --undecided;
                }
        for (int c = 0; c < columnCount; ++c)
            if (differs[size_t(c)]) FColumns.push_back(c);
        size_t length = 0;
        for (TdxTreeListNode* node : nodes)
            for (int c : FColumns) length += node->ValueRef(c).size();
        FBlock.reserve(length);
        FTexts.reserve(nodes.size() * FColumns.size());
        for (TdxTreeListNode* node : nodes)
            for (int c : FColumns) {
                const std::u16string& text = node->ValueRef(c);
                FTexts.emplace_back(FBlock.data() + FBlock.size(), text.size());
                FBlock.append(text);
            }
    }
    // Negative, zero or positive, as CompareAllTexts for the same rows.
    int Compare(size_t a, size_t b) const {
        const size_t width = FColumns.size();
        for (size_t v = 0; v < width; ++v)
            if (const int r = CompareTextWide(FTexts[a * width + v], FTexts[b * width + v])) return r;
        return 0;
    }

private:
    std::vector<int> FColumns;
    std::u16string FBlock;  // reserved whole, so the views into it stay valid
    std::vector<std::u16string_view> FTexts;
};

// The positions stably ordered by one rank each (0 .. count - 1), in one counting pass.
void OrderByRank(std::vector<int>& order, const std::vector<int>& rank, int count) {
    std::vector<int> start(size_t(count) + 1);
    for (int p : order) ++start[size_t(rank[size_t(p)]) + 1];
    for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<int> sorted(order.size());
    for (int p : order) sorted[size_t(start[size_t(rank[size_t(p)])]++)] = p;
    order = std::move(sorted);
}

// The order XPTreeListCompareRows gives, for all the siblings at once: the keys become ranks, the
// rows are ordered by them in counting passes (the last sorted column first, each pass keeping
// the order of the one before), and only the rows that tie on every key are compared by their
// texts, from one block of the texts that differ among them.
std::vector<int> XPTreeListSortOrder(TdxTreeList& tree, const std::vector<TdxTreeListNode*>& nodes) {
    const std::vector<TKeyColumn> columns = KeyColumns(tree);
    const size_t n = nodes.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::vector<int>> ranks;
    for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
        std::vector<int> rank = KeyRanks(nodes, column->DataIndex, FoldsCase(tree));
        const int count = rank.empty() ? 0 : *std::max_element(rank.begin(), rank.end()) + 1;
        if (column->Descending)
            for (int& r : rank) r = count - 1 - r;
        OrderByRank(order, rank, count);
        ranks.push_back(std::move(rank));
    }
    auto tie = [&](int x, int y) {
        for (const std::vector<int>& rank : ranks)
            if (rank[size_t(x)] != rank[size_t(y)]) return false;
        return true;
    };
    // Stable: rows equal in every text keep their order.
    for (size_t first = 0; first < n;) {
        size_t last = first + 1;
        while (last < n && tie(order[first], order[last])) ++last;
        if (last - first > 1) {
            std::vector<TdxTreeListNode*> tied;
            tied.reserve(last - first);
            for (size_t i = first; i < last; ++i) tied.push_back(nodes[size_t(order[i])]);
            const TTieTexts ties(tied, tree.ColumnCount());
            std::vector<int> within(last - first);
            std::iota(within.begin(), within.end(), 0);
            std::stable_sort(within.begin(), within.end(),
                             [&](int x, int y) { return ties.Compare(size_t(x), size_t(y)) < 0; });
            std::vector<int> run(order.begin() + long(first), order.begin() + long(last));
            for (size_t i = 0; i < within.size(); ++i) order[first + i] = run[size_t(within[i])];
        }
        first = last;
    }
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
