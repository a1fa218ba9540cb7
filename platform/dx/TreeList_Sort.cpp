// Sorting: siblings by the sorted columns in rank order (or the comparison in force), with a
// stable merge sort that ends with some order whatever the comparison answers.
#include "platform/dx/TreeList.h"

#include <algorithm>

namespace {

char32_t FoldCase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    // Latin-1 and Latin Extended-A letters; other scripts compare as they are.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c >= 0x100 && c <= 0x17F) return c & ~char32_t(1);
    return c;
}

// Code points in order (UTF-16 surrogate pairs read as one), optionally case folded.
int CompareCodePoints(const std::u16string& a, const std::u16string& b, bool caseInsensitive) {
    size_t i = 0, j = 0;
    auto next = [](const std::u16string& s, size_t& k) -> char32_t {
        char32_t c = s[k++];
        if (c >= 0xD800 && c <= 0xDBFF && k < s.size() && s[k] >= 0xDC00 && s[k] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[k++] - 0xDC00);
        return c;
    };
    while (i < a.size() && j < b.size()) {
        char32_t x = next(a, i), y = next(b, j);
        if (caseInsensitive) {
            x = FoldCase(x);
            y = FoldCase(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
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
    if (!AutoSortActive() && !FPendingSortAll) return;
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

// Bottom-up merge sort: reads only inside the two runs it merges, so an inconsistent comparison
// still ends with a permutation of the nodes. It works on a copy: a comparison handler that
// frees nodes leaves the siblings as they were.
void TdxTreeList::SortSiblings(std::vector<TdxTreeListNode*>& nodes) {
    const size_t n = nodes.size();
    std::vector<TdxTreeListNode*> work = nodes;
    std::vector<TdxTreeListNode*> buffer(n);
    std::vector<TdxTreeListNode*>* from = &work;
    std::vector<TdxTreeListNode*>* to = &buffer;
    const unsigned deletions = FDeleteStamp;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Equal rows keep their order: the left run wins ties.
                const bool takeRight = FDeleteStamp == deletions && CompareNodes((*from)[j], (*from)[i]) < 0;
                (*to)[k++] = takeRight ? (*from)[j++] : (*from)[i++];
            }
            while (i < mid) (*to)[k++] = (*from)[i++];
            while (j < hi) (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (FDeleteStamp == deletions) nodes = *from;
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
        int result = CompareCodePoints(a->Values(index), b->Values(index), caseInsensitive);
        if (result != 0) return c->FSorted == csDown ? -result : result;
    }
    return 0;
}
