// Alignment of child controls: aligned controls take the sides of the client area in the order
// top, bottom, left, right, client, each side in the order of the controls' positions; anchored
// controls keep their distances to the anchored sides when the parent's size changes.
#include "platform/vcl/Controls.h"

#include <algorithm>

namespace {

// Whether c1 goes before c2 among controls aligned to the same side.
bool InsertBefore(TControl* c1, TControl* c2, TAlign align) {
    // Bottom and right compare far edges with >=, top and left compare near edges with <. On a tie
    // a later control therefore goes behind the earlier one at the top or left, but ahead of it,
    // nearer the edge, at the bottom or right.
    switch (align) {
        case alTop: return c1->Top() < c2->Top();
        case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
        case alLeft: return c1->Left() < c2->Left();
        case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
        // Never going before another keeps client, custom and unaligned controls in list order.
        default: return false;
    }
}

// The anchors that go with each alignment. doPosition compares a control's own anchors with them
// and applies the anchor rules only when they differ.
TAnchors AnchorsOfAlign(TAlign align) {
    switch (align) {
        case alTop: return {akLeft, akTop, akRight};
        case alBottom: return {akLeft, akRight, akBottom};
        case alLeft: return {akLeft, akTop, akBottom};
        case alRight: return {akRight, akTop, akBottom};
        case alClient: return {akLeft, akTop, akRight, akBottom};
        default: return {akLeft, akTop};
    }
}

}  // namespace

// Calls nest, and each needs its own EnableAlign.
void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
    // A surplus call is ignored, so the level cannot drop below zero.
    if (FAlignLevel == 0) return;
    if (--FAlignLevel == 0) {
        // Requests that arrived while the level was raised are made up for by a single pass.
        if (FControlState.Contains(csAlignmentNeeded)) Realign();
    }
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* control) {
    if (!FHandle && FControls.empty()) return;
    if (FComponentState.Contains(csDestroying)) return;
    if (FAlignLevel != 0 || FComponentState.Contains(csLoading)) {
        // The request is only noted here; EnableAlign looks at this flag when the level returns to
        // zero.
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    // While the children are being moved, a nested AlignControl on this parent only sets
    // csAlignmentNeeded instead of starting a second pass over the same list.
    DisableAlign();
    try {
        RECT rect = ClientRect();
        AlignControls(control, rect);
    } catch (...) {
        FControlState.Exclude(csAlignmentNeeded);
        EnableAlign();
        throw;
    }
    // Must come before EnableAlign, which would otherwise start another full pass for requests
    // raised by this one.
    FControlState.Exclude(csAlignmentNeeded);
    EnableAlign();
}

// Negative amounts shrink the rectangle: with a border of 2, (0, 0, 100, 50) becomes (2, 2, 98,
// 48).
void TWinControl::AdjustClientRect(RECT& rect) { InflateRect(&rect, -FBorderWidth, -FBorderWidth); }

// rect is used up as controls take their sides, and on return holds the space left over.
void TWinControl::AlignControls(TControl* control, RECT& rect) {
    AdjustClientRect(rect);
    std::vector<TControl*> list;
    auto doPosition = [&](TControl* c, TAlign align) {
        // Anchors are measured against the whole client area, not against the rect that shrinks
        // during the pass.
        const POINT parentSize{ClientRect().right, ClientRect().bottom};
        // An aligned control with unusual anchors passes through here first and is docked
        // afterwards. An alTop control also anchored to akBottom, for example, gets its height
        // stretched here and then docks with that height.
        if (align == alNone || c->Anchors() != AnchorsOfAlign(align)) {
            // Without a recorded parent size there is nothing to scale from, and the divisions
            // below would be by zero.
            if (c->FOriginalParentSize.x != 0 && c->FOriginalParentSize.y != 0) {
                int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
                const TAnchors& a = c->Anchors();
                if (a.Contains(akRight)) {
                    // FAnchorRules.x stands for the width when both sides are anchored, and for
                    // the left edge when only the right one is. A width of 80 in a parent of 200
                    // leaves 120, so a parent of 300 gives a width of 180.
                    if (a.Contains(akLeft)) width = parentSize.x - (c->FOriginalParentSize.x - c->FAnchorRules.x);
                    else left = parentSize.x - (c->FOriginalParentSize.x - c->FAnchorRules.x);
                } else if (!a.Contains(akLeft)) {
                    // With neither side anchored, FAnchorRules.x is the centre and moves in
                    // proportion: centre 50 of 200 becomes 75 of 300, and a width of 40 puts left
                    // at 55. The product is taken in 64 bits so that it cannot overflow.
                    left = int(int64_t(c->FAnchorRules.x) * parentSize.x / c->FOriginalParentSize.x) - width / 2;
                }
                if (a.Contains(akBottom)) {
                    if (a.Contains(akTop)) height = parentSize.y - (c->FOriginalParentSize.y - c->FAnchorRules.y);
                    else top = parentSize.y - (c->FOriginalParentSize.y - c->FAnchorRules.y);
                } else if (!a.Contains(akTop)) {
                    top = int(int64_t(c->FAnchorRules.y) * parentSize.y / c->FOriginalParentSize.y) - height / 2;
                }
                // The flag covers just this SetBounds call and is lowered on an exception too.
                c->FAnchorMove = true;
                try {
                    c->SetBounds(left, top, width, height);
                } catch (...) {
                    c->FAnchorMove = false;
                    throw;
                }
                c->FAnchorMove = false;
            }
            if (align == alNone) return;
        }
        // Starts from all the space left; the switch then replaces only what the alignment fixes.
        // A client control changes nothing, so several of them get the same rectangle.
        int left = rect.left, top = rect.top;
        int width = rect.right - rect.left, height = rect.bottom - rect.top;
        switch (align) {
            case alTop: height = c->Height(); break;
            case alBottom:
                height = c->Height();
                top = rect.bottom - height;
                break;
            case alLeft: width = c->Width(); break;
            case alRight:
                width = c->Width();
                left = rect.right - width;
                break;
            default: break;
        }
        c->FAnchorMove = true;
        try {
            // Earlier controls may have used more than there was: a top control 50 high in a space
            // of 30 leaves a height of -20, which becomes 0.
            c->SetBounds(left, top, std::max(0, width), std::max(0, height));
        } catch (...) {
            c->FAnchorMove = false;
            throw;
        }
        c->FAnchorMove = false;
        // The space left follows the size the control really took.
        switch (align) {
            case alTop: rect.top = c->Top() + c->Height(); break;
            case alBottom: rect.bottom = c->Top(); break;
            case alLeft: rect.left = c->Left() + c->Width(); break;
            case alRight: rect.right = c->Left(); break;
            default: break;
        }
    };
    auto doAlign = [&](TAlign align) {
        list.clear();
        // The control that caused the pass enters the list first, which decides ties, and the loop
        // below skips it so that it isn't placed twice.
        if (control && control->Align() == align && control->Parent() == this &&
            (control->Visible() || control->ComponentState().Contains(csDesigning)))
            list.push_back(control);
        for (TControl* c : FControls) {
            if (c == control || c->Align() != align) continue;
            if (!c->Visible() && !c->ComponentState().Contains(csDesigning)) continue;
            // Controls held only at the left and top don't move when the parent's size changes.
            if (align == alNone && c->Anchors() == TAnchors{akLeft, akTop}) continue;
            // Insertion sort: c goes in front of the first entry it precedes, otherwise at the
            // end.
            size_t j = 0;
            while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
            list.insert(list.begin() + ptrdiff_t(j), c);
        }
        // Placing starts only when the list is complete, because SetBounds changes the positions
        // the sorting reads.
        for (TControl* c : list) doPosition(c, align);
    };
    if (!FControls.empty()) {
        // The order decides who gets the corners: top and bottom controls span the full width,
        // left and right ones only the height between them.
        doAlign(alTop);
        doAlign(alBottom);
        doAlign(alLeft);
        doAlign(alRight);
        doAlign(alClient);
        doAlign(alCustom);
        doAlign(alNone);
    }
}

void TWinControl::SetChildOrder(TComponent* child, int order) {
    auto* control = dynamic_cast<TControl*>(child);
    if (!control || control->Parent() != this) return;
    // Removed first, so order counts positions among the other children: moving A to 1 in A, B, C
    // gives B, A, C, and any order above 2 puts it last.
    std::erase(FControls, control);
    order = std::clamp(order, 0, int(FControls.size()));
    FControls.insert(FControls.begin() + order, control);
}
