// Sorting: siblings by the sorted columns in rank order (or the comparison in force), with a
// stable merge sort that ends with some order whatever the comparison answers.
#include "platform/dx/TreeList.h"

#include <algorithm>

namespace {

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c;
    // Latin-1 and Latin Extended-A letters; other scripts compare as they are.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
    if (c >= 0x100 && c <= 0x17F) return char16_t(c & ~1u);
    return c;
}

// UTF-16 units reordered so that comparing them orders by code point: surrogates (characters
// beyond U+FFFF) after U+E000..U+FFFF.
inline unsigned CodePointRank(char16_t c) { return c < 0xD800 ? c : c >= 0xE000 ? c - 0x800u : c + 0x2000u; }

int CompareCodePoints(const char16_t* a, size_t na, const char16_t* b, size_t nb, bool caseInsensitive) {
    const size_t n = std::min(na, nb);
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x == y) continue;
        if (caseInsensitive) {
            x = FoldCase(x);
            y = FoldCase(y);
            if (x == y) continue;
        }
        return CodePointRank(x) < CodePointRank(y) ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Bottom-up merge sort of positions: reads only inside the two runs it merges, so an inconsistent
// comparison still ends with a permutation. takeRight(r, l) answers whether r goes before l.
template <class TTakeRight>
std::vector<int> MergeSortPositions(size_t n, TTakeRight takeRight) {
    std::vector<int> from(n), to(n);
    for (size_t i = 0; i < n; ++i) from[i] = int(i);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            // Equal rows keep their order: the left run wins ties.
            while (i < mid && j < hi) to[k++] = takeRight(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    return from;
}

}  // namespace

TdxTreeListColumn* TdxTreeList::SortedColumns(int index) const {
    return index >= 0 && index < SortedColumnCount() ? FSortedColumns[size_t(index)] : nullptr;
}

void TdxTreeList::ClearSortedColumns() {
    const std::vector<TdxTreeListColumn*> sorted = std::exchange(FSortedColumns, {});
    for (TdxTreeListColumn* c : sorted) c->FSorted = csNone;
    LayoutChanged();
}

void TdxTreeList::ColumnSortChanged(TdxTreeListColumn* column) {
    std::erase(FSortedColumns, column);
    if (column->FSorted != csNone) FSortedColumns.push_back(column);
    if (!FSortedColumns.empty()) {
        FPendingSortAll = true;
        FlushPendingSort();
    }
    LayoutChanged();
}

bool TdxTreeList::AutoSortActive() const { return !FSortedColumns.empty(); }

bool TdxTreeList::SortNow() const { return !IsUpdating() && FOptionsEx.Contains(aoAutoSortRefresh); }

// A new node, or one whose sort text changed, takes its place among its siblings by a binary
// search (an ordered insertion), or waits for the end of the bracket.
void TdxTreeList::ResortAfterChange(TdxTreeListNode* node) {
    if (!AutoSortActive() || !node->FParent) return;
    TdxTreeListNode* parent = node->FParent;
    if (!SortNow()) {
        if (!parent->FSortPending) {
            parent->FSortPending = true;
            FPendingSortParents.push_back(parent);
        }
        return;
    }
    std::vector<TdxTreeListNode*>& siblings = parent->FChildren;
    const int from = node->FIndex;
    siblings.erase(siblings.begin() + from);
    const unsigned deletions = FDeleteStamp;
    int lo = 0, hi = int(siblings.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const bool before = CompareNodes(node, siblings[size_t(mid)]) < 0;
        if (FDeleteStamp != deletions) break;  // a handler freed nodes: the node goes where it is
        if (before)
            hi = mid;
        else
            lo = mid + 1;
    }
    lo = std::clamp(lo, 0, int(siblings.size()));
    siblings.insert(siblings.begin() + lo, node);
    Renumber(parent, std::min(from, lo));
    if (lo != from) StructureChanged();
}

void TdxTreeList::FlushPendingSort() {
    if (!SortNow()) return;
    std::vector<TdxTreeListNode*> parents = std::exchange(FPendingSortParents, {});
    for (TdxTreeListNode* p : parents) p->FSortPending = false;
    // A column sorted and unsorted again inside the bracket leaves the rows as they are.
    if (!AutoSortActive()) {
        FPendingSortAll = false;
        return;
    }
    if (FPendingSortAll) {
        FPendingSortAll = false;
        SortAll();
        return;
    }
    for (TdxTreeListNode* p : parents) SortChildren(p, false);
}

void TdxTreeList::SortAll() { SortChildren(FRoot, true); }

void TdxTreeList::SortChildren(TdxTreeListNode* parent, bool recurse) {
    if (!parent || (parent != FRoot && !OwnsNode(parent))) return;
    std::vector<TdxTreeListNode*> parents{parent};
    const unsigned deletions = FDeleteStamp;
    for (size_t i = 0; i < parents.size(); ++i) {
        TdxTreeListNode* p = parents[i];
        if (p->FChildren.size() > 1) {
            SortSiblings(p->FChildren);
            // OnCompare handlers that free nodes leave the rest unsorted.
            if (FDeleteStamp != deletions) break;
            Renumber(p, 0);
        }
        if (recurse)
            for (TdxTreeListNode* c : p->FChildren)
                if (c->HasChildren()) parents.push_back(c);
    }
    StructureChanged();
}

// A stable sort that works on a copy: a comparison handler that frees nodes leaves the siblings as
// they were. The tree's own comparison reads its keys from a table rather than through the nodes.
void TdxTreeList::SortSiblings(std::vector<TdxTreeListNode*>& nodes) {
    const size_t n = nodes.size();
    const std::vector<TdxTreeListNode*> work = nodes;
    std::vector<int> order;
    if (UsesOwnComparison()) {
        order = OwnSortOrder(work);
    } else if (!OnCompare && TreeListSortOrderHook()) {
        const unsigned deletions = FDeleteStamp;
        order = TreeListSortOrderHook()(*this, work);
        if (FDeleteStamp != deletions || order.size() != n) return;
        // Only a permutation may reorder the siblings.
        std::vector<bool> seen(n);
        for (int p : order) {
            if (p < 0 || size_t(p) >= n || seen[size_t(p)]) return;
            seen[size_t(p)] = true;
        }
    } else {
        const unsigned deletions = FDeleteStamp;
        order = MergeSortPositions(n, [&](int r, int l) {
            return FDeleteStamp == deletions && CompareNodes(work[size_t(r)], work[size_t(l)]) < 0;
        });
        if (FDeleteStamp != deletions) return;
    }
    for (size_t i = 0; i < n; ++i) nodes[i] = work[size_t(order[i])];
}

namespace {

// One row in the tree's own sort: the start of its first key kept inline, so that merging streams
// through the entries instead of chasing each row's texts; the rest of the keys by reference.
struct TSortEntry {
    static constexpr size_t PrefixLength = 12;
    char16_t Prefix[PrefixLength];
    uint32_t PrefixSize;
    int Position;
};

}  // namespace

std::vector<int> TdxTreeList::OwnSortOrder(const std::vector<TdxTreeListNode*>& work) {
    const size_t n = work.size();
    const size_t keys = FSortedColumns.size();
    // Without a sorted column every row is equal: the order stays.
    if (keys == 0) {
        std::vector<int> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = int(i);
        return order;
    }
    const bool fold = FOptions.Contains(aoCaseInsensitive);
    std::vector<const std::u16string*> texts(n * keys);
    std::vector<bool> descending(keys);
    for (size_t k = 0; k < keys; ++k) {
        const int index = FSortedColumns[k]->DataIndex();
        descending[k] = FSortedColumns[k]->FSorted == csDown;
        for (size_t i = 0; i < n; ++i) texts[i * keys + k] = &work[i]->ValueRef(index);
    }
    std::vector<TSortEntry> from(n), to(n);
    for (size_t i = 0; i < n; ++i) {
        const std::u16string& text = *texts[i * keys];
        TSortEntry& e = from[i];
        e.PrefixSize = uint32_t(std::min(text.size(), TSortEntry::PrefixLength));
        for (size_t c = 0; c < e.PrefixSize; ++c) e.Prefix[c] = text[c];
        e.Position = int(i);
    }
    // Whether entry r goes before entry l.
    auto before = [&](const TSortEntry& r, const TSortEntry& l) {
        int c = CompareCodePoints(r.Prefix, r.PrefixSize, l.Prefix, l.PrefixSize, fold);
        size_t k = 0;
        if (c == 0 && r.PrefixSize == TSortEntry::PrefixLength && l.PrefixSize == TSortEntry::PrefixLength) {
            const std::u16string& x = *texts[size_t(r.Position) * keys];
            const std::u16string& y = *texts[size_t(l.Position) * keys];
            c = CompareCodePoints(x.data(), x.size(), y.data(), y.size(), fold);
        }
        if (c) return descending[0] ? c > 0 : c < 0;
        for (k = 1; k < keys; ++k) {
            const std::u16string& x = *texts[size_t(r.Position) * keys + k];
            const std::u16string& y = *texts[size_t(l.Position) * keys + k];
            c = CompareCodePoints(x.data(), x.size(), y.data(), y.size(), fold);
            if (c) return descending[k] ? c > 0 : c < 0;
        }
        return false;
    };
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = from[i].Position;
    return order;
}

bool TdxTreeList::UsesOwnComparison() const {
    return !OnCompare && (FOptionsEx.Contains(aoAnsiSort) || !TreeListCompareHook());
}

int TdxTreeList::CompareNodes(TdxTreeListNode* a, TdxTreeListNode* b) {
    if (OnCompare) {
        int result = 0;
        OnCompare(this, a, b, result);
        return result;
    }
    if (!FOptionsEx.Contains(aoAnsiSort))
        if (const TdxTreeListCompareHook& hook = TreeListCompareHook()) return hook(*this, a, b);
    return OwnCompare(a, b);
}

int TdxTreeList::OwnCompare(TdxTreeListNode* a, TdxTreeListNode* b) {
    const bool caseInsensitive = FOptions.Contains(aoCaseInsensitive);
    for (TdxTreeListColumn* c : FSortedColumns) {
        const int index = c->DataIndex();
        const std::u16string& x = a->ValueRef(index);
        const std::u16string& y = b->ValueRef(index);
        int result = CompareCodePoints(x.data(), x.size(), y.data(), y.size(), caseInsensitive);
        if (result != 0) return c->FSorted == csDown ? -result : result;
    }
    return 0;
}
