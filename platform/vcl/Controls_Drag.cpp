// Dragging a control onto another within the program: the drag starts at once or after the mouse
// moved a few pixels, the controls under the mouse are asked whether they accept the source, and
// the one under the release point gets the drop.
#include "platform/vcl/Controls.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Hooks.h"

#include <cstdlib>

namespace {

constexpr int DragThreshold = 5;

// State of the one drag the program can have at a time. A null Control means that none is under
// way, and Finish returns everything to these defaults.
struct TDragging {
    TControl* Control = nullptr;
    TDragObject* Object = nullptr;
    // True when MouseMoved made Object itself; Finish then deletes it. An object supplied by
    // OnStartDrag is not deleted here.
    bool OwnObject = false;
    bool Started = false;
    POINT StartPos{0, 0};
    int Threshold = DragThreshold;
    TControl* Target = nullptr;
    // Answer of Target to the latest enter or move; a drop depends on it.
    bool Accepted = false;
    HWND Capture = nullptr;
    // Sees Escape whichever window has the focus.
    HHOOK KeyFilter = nullptr;
};

TDragging& Drag() {
    static TDragging drag;
    return drag;
}

// What targets see as the source: the drag object a control made in OnStartDrag, else the control.
TObject* SourceOf(const TDragging& d) {
    return d.Object && !d.OwnObject ? static_cast<TObject*>(d.Object) : d.Control;
}

TControl* CurrentTarget(POINT pos) {
    TControl* target = FindDragTarget(pos, false);
    return target == Drag().Control && !Drag().Started ? nullptr : target;
}

void SendDragMessage(TControl* target, TDragState state, POINT screen) {
    TDragging& d = Drag();
    // Nothing under the mouse leaves Accepted as it is, which MouseMoved has set to false when the
    // target changed.
    if (!target) return;
    const POINT local = target->ScreenToClient(screen);
    bool accept = false;
    target->DragOver(SourceOf(d), local.x, local.y, state, accept);
    // A target being left has no say in whether a drop is accepted.
    if (state != dsDragLeave) d.Accepted = accept;
}

// Common end of every drag, whether dropped, cancelled or never started.
void Finish(bool drop, POINT screen) {
    TDragging& d = Drag();
    if (!d.Control) return;
    // The shared state is emptied before anything else is called. ReleaseCapture sends
    // WM_CAPTURECHANGED to the capture window at once, and handlers may call EndDrag or
    // CancelDrag; all of them then find no drag and do not finish it a second time.
    TDragging state = d;
    d = TDragging{};
    if (state.KeyFilter) UnhookWindowsHookEx(state.KeyFilter);
    if (state.Capture) {
        ReleaseCapture();
        DestroyWindow(state.Capture);
    }
    TControl* target = nullptr;
    POINT local{0, 0};
    // Uses the target of the last mouse move rather than searching again at the release point,
    // since Accepted is the answer of that target.
    if (state.Started && state.Target) {
        local = state.Target->ScreenToClient(screen);
        if (drop && state.Accepted) {
            target = state.Target;
            target->DragDrop(SourceOf(state), local.x, local.y);
        } else {
            bool accept = false;
            state.Target->DragOver(SourceOf(state), local.x, local.y, dsDragLeave, accept);
        }
    }
    // The source hears about the end only if the drag really started. The target is null unless a
    // drop took place, while x and y still refer to the last control under the mouse, or are 0 if
    // there was none.
    if (state.Started) state.Control->DoEndDrag(target, local.x, local.y);
    if (state.OwnObject) delete state.Object;
    Screen()->SetCursor(crDefault);
}

void MouseMoved(POINT screen) {
    TDragging& d = Drag();
    if (!d.Control) return;
    if (!d.Started) {
        // Distances count per axis, not diagonally: with a threshold of 5, a move of 4 by 4 pixels
        // does not start the drag, but 5 along one axis does.
        if (std::abs(screen.x - d.StartPos.x) < d.Threshold && std::abs(screen.y - d.StartPos.y) < d.Threshold) return;
        d.Started = true;
        TDragObject* object = nullptr;
        d.Control->DoStartDrag(object);
        // Without an object from the handler a plain one is made, so cursor choice and DragPos
        // work the same either way.
        if (!object) {
            object = new TDragObject;
            d.OwnObject = true;
        }
        object->Control = d.Control;
        d.Object = object;
    }
    TControl* target = CurrentTarget(screen);
    // On a change the old target gets its leave before the new one gets its enter, and Accepted is
    // cleared in between so that the old answer doesn't carry over.
    if (target != d.Target) {
        SendDragMessage(d.Target, dsDragLeave, screen);
        d.Target = target;
        d.Accepted = false;
        SendDragMessage(target, dsDragEnter, screen);
    } else {
        SendDragMessage(target, dsDragMove, screen);
    }
    // Comes after the messages, so the cursor reflects the newest answer. Object is null here if a
    // handler ended the drag meanwhile.
    if (d.Object) {
        d.Object->DragPos = screen;
        d.Object->DragTarget = target;
        ::SetCursor(Screen()->Cursors(d.Object->GetDragCursor(d.Accepted, screen.x, screen.y)));
    }
}

LRESULT DragWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The coordinates are signed: with the mouse captured, points left of or above the window
    // arrive as negative numbers, and 0xFFF6 must be read as -10, not 65526.
    POINT pt{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))};
    switch (message) {
        case WM_MOUSEMOVE:
            ClientToScreen(hwnd, &pt);
            MouseMoved(pt);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            ClientToScreen(hwnd, &pt);
            // A release before the threshold was reached is an ordinary click: Finish only clears
            // up and calls no drag handlers.
            Finish(Drag().Started, pt);
            return 0;
        case WM_CAPTURECHANGED:
            if (Drag().Capture == hwnd && reinterpret_cast<HWND>(lParam) != hwnd) {
                Drag().Capture = nullptr;
                POINT cursor;
                GetCursorPos(&cursor);
                Finish(false, cursor);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                POINT cursor;
                GetCursorPos(&cursor);
                Finish(false, cursor);
            }
            return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Gives the child control at a screen point, or the window itself where no child is hit; null if
// the window there belongs to no control.
TControl* FindDragTarget(POINT pos, bool allowDisabled) {
    TWinControl* window = FindControl(WindowFromPoint(pos));
    if (!window) return nullptr;
    TControl* control = window->ControlAtPos(window->ScreenToClient(pos), allowDisabled);
    return control ? control : window;
}

TControl* FindVCLWindow(POINT pos) { return FindControl(WindowFromPoint(pos)); }

// Null while the mouse has not yet passed the threshold, although Dragging is already true by
// then.
TDragObject* DragObject() { return Drag().Started ? Drag().Object : nullptr; }

void CancelDrag() {
    if (!Drag().Control) return;
    POINT cursor;
    GetCursorPos(&cursor);
    Finish(false, cursor);
}

void TControl::BeginDrag(bool immediate, int threshold) {
    TDragging& d = Drag();
    // A second drag is ignored while one is pending or running.
    if (d.Control) return;
    d.Control = this;
    GetCursorPos(&d.StartPos);
    // A negative threshold selects the default. Zero starts the drag with the first mouse message,
    // as no distance is below 0.
    d.Threshold = threshold < 0 ? DragThreshold : threshold;
    static bool registered = false;
    // The class is registered once per program; a failed attempt is repeated at the next drag.
    if (!registered) {
        WNDCLASSW wc;
        wc.lpfnWndProc = DragWindowProc;
        wc.lpszClassName = u"TDragCapture";
        registered = RegisterClassW(&wc) != 0;
    }
    // A hidden window of no size takes the capture, so DragWindowProc gets the mouse messages
    // instead of the source control.
    d.Capture = CreateWindowExW(0, u"TDragCapture", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetCapture(d.Capture);
    d.KeyFilter = velmora::win::SetEscapeFilter([] {
        if (!Drag().Control) return false;
        CancelDrag();
        return true;
    });
    // With a threshold of 0 even a distance of 0 counts, so MouseMoved starts the drag on the
    // spot. This runs last because handlers may end the drag right away, and Finish needs Capture
    // and KeyFilter to release them.
    if (immediate) {
        d.Threshold = 0;
        MouseMoved(d.StartPos);
    }
}

void TControl::EndDrag(bool drop) {
    // Only the source can end its drag. Even with drop set, Finish drops only on a target that
    // accepted.
    if (Drag().Control != this) return;
    POINT cursor;
    GetCursorPos(&cursor);
    Finish(drop, cursor);
}

bool TControl::Dragging() const { return Drag().Control == this; }

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    // Without an OnDragOver handler, a control accepts exactly when it can handle a drop. With
    // one, accept starts as true and the handler has to refuse.
    accept = static_cast<bool>(OnDragDrop);
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}
