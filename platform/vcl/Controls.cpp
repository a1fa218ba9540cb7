// TControl: geometry, state, text, font and colour, mouse messages and clicks, the windowless
// control's share of painting, and the helpers every control uses.
#include "platform/vcl/Controls.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/DCFlags.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include <algorithm>

// Each class record holds a link to its parent's record. ChooseItem and ListItems climb these
// links and compare record addresses, so a class must have a single record.
const TClassInfo TSizeConstraints::Class = ClassInfoOf<TSizeConstraints>("TSizeConstraints", &TPersistent::Class);
const TClassInfo TControl::Class = ClassInfoOf<TControl>("TControl", &TComponent::Class);
const TClassInfo TDragObject::Class = ClassInfoOf<TDragObject>("TDragObject", &TObject::Class);

using namespace velmora;

// Mouse messages have no flag for Alt, so it is asked of the keyboard state, while the rest comes
// from the message. Flags of MK_CONTROL with MK_LBUTTON (8 + 1 = 9) give ssCtrl and ssLeft.
TShiftState KeysToShiftState(WORD keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(ssShift);
    if (keys & MK_CONTROL) s.Include(ssCtrl);
    if (keys & MK_LBUTTON) s.Include(ssLeft);
    if (keys & MK_RBUTTON) s.Include(ssRight);
    if (keys & MK_MBUTTON) s.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    // KF_ALTDOWN is a flag of the upper word of the key data, hence the shift by 16: 0x2000
    // becomes 0x20000000.
    if (keyData & (LPARAM(KF_ALTDOWN) << 16)) s.Include(ssAlt);
    return s;
}

// A negative GetKeyState has its high bit set, which means the key or button is down. The low bit
// is the toggle state and must not be taken for a press.
TShiftState KeyboardStateToShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
    return s;
}

void TSizeConstraints::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TSizeConstraints*>(source)) {
        MinWidth = other->MinWidth;
        MinHeight = other->MinHeight;
        MaxWidth = other->MaxWidth;
        MaxHeight = other->MaxHeight;
        // Writing the four fields tells nobody, so the change is reported once, after all are set:
        // the control then fits itself to the complete new limits and not to a half-copied mix.
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // The lambda calls the virtual WndProc, so overrides in derived classes are reached. Whoever
    // replaces WindowProc has to keep the old one and call it, or the control's own handling
    // stops.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FFont.OnChange = [this](TObject* sender) { FontChanged(sender); };
    // Setting the same bounds again applies new limits at once, because SetBounds constrains the
    // size before it compares: a width of 100 with MinWidth raised to 150 becomes 150.
    FConstraints.OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

TControl::~TControl() {
    if (TApplication* app = ExistingApplication()) app->ControlDestroyed(this);
    // The mouse is let go while FParent is still set, since GetCaptureControl recognises a
    // windowless holder by its parent.
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (FParent) FParent->RemoveControl(this);
    // FFont is destroyed after this body has run, so its handler is cut here: a font change from
    // now on must not call into a control that is going away.
    FFont.OnChange = nullptr;
}

// Runs the message at once, without the message queue, and returns what the handler left in
// Result. With WindowProc empty the answer is 0.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    if (WindowProc) WindowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& message) {
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST) {
        if (message.Msg == WM_MOUSEMOVE) Application()->HintMouseMessage(this, message);
        // An automatic drag starts at the press, which then goes no further: the control's own
        // mouse-down handling would take the mouse back from the drag.
        if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic &&
            !FComponentState.Contains(csDesigning) && !Dragging()) {
            BeginDrag(true);
            return;
        }
    } else if (message.Msg >= WM_KEYFIRST && message.Msg <= WM_KEYLAST) {
        // Escape during a drag ends the drag and stops here, so the control's own key handling
        // does not act on it as well.
        if (Dragging() && message.Msg == WM_KEYDOWN && message.WParam == VK_ESCAPE) {
            CancelDrag();
            return;
        }
    }
    Dispatch(message);
}

void TControl::HandleMouseDown(TMessage& message, TMouseButton button, TShiftState shift) {
    SendCancelMode();
    // Only the left button holds the mouse, and its release lets go: a right or middle press that
    // took it would keep it past its release, and the next click anywhere would reach this control.
    if (button == mbLeft && FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // Marks a press that may become a click. HandleMouseUp uses the mark up; WM_CANCELMODE, or
    // losing the capture while the button is down, wipes it so that a later release does not
    // click.
    if (button == mbLeft && FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    // DblClick runs before MouseDown, and the click mark is already set, so the second release
    // clicks again: a double click gives Click, DblClick, Click unless the press is cancelled in
    // between.
    if (shift.Contains(ssDouble) && button == mbLeft && FControlStyle.Contains(csClickEvents)) DblClick();
    MouseDown(button, KeysToShiftState(WORD(message.WParam)) + shift, message.XPos(), message.YPos());
}

void TControl::HandleMouseUp(TMessage& message, TMouseButton button) {
    // Letting go of the capture here leaves the click mark in place: the button is already up, so
    // LosesHeldMouse does not count the capture change as a loss.
    if (button == mbLeft && FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (button == mbLeft && FControlState.Contains(csClicked)) {
        // The mark goes before Click runs, because a click handler may open a dialog with its own
        // message loop, and the press must not look pending during that time.
        FControlState.Exclude(csClicked);
        const RECT r = ClientRect();
        // A release outside the control is no click. PtInRect leaves out the right and bottom
        // edges, so a control 75 wide clicks for x from 0 to 74. MouseUp follows in either case,
        // after Click.
        if (PtInRect(&r, POINT{message.XPos(), message.YPos()})) Click();
    }
    MouseUp(button, KeysToShiftState(WORD(message.WParam)), message.XPos(), message.YPos());
}

void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN: HandleMouseDown(message, mbLeft, {}); return;
        case WM_LBUTTONDBLCLK:
            // Without csDoubleClicks the second press counts as an ordinary one, so fast repeated
            // presses each give a click and no DblClick.
            if (FControlStyle.Contains(csDoubleClicks)) HandleMouseDown(message, mbLeft, {ssDouble});
            else HandleMouseDown(message, mbLeft, {});
            return;
        case WM_RBUTTONDOWN: HandleMouseDown(message, mbRight, {}); return;
        case WM_RBUTTONDBLCLK: HandleMouseDown(message, mbRight, {ssDouble}); return;
        case WM_MBUTTONDOWN: HandleMouseDown(message, mbMiddle, {}); return;
        case WM_MBUTTONDBLCLK: HandleMouseDown(message, mbMiddle, {ssDouble}); return;
        case WM_LBUTTONUP: HandleMouseUp(message, mbLeft); return;
        case WM_RBUTTONUP:
            HandleMouseUp(message, mbRight);
            // The window's default procedure turns a right-button release into WM_CONTEXTMENU, so
            // for a windowed control the popup menu depends on this call.
            DefaultHandler(message);
            return;
        case WM_MBUTTONUP: HandleMouseUp(message, mbMiddle); return;
        case WM_MOUSEMOVE: MouseMove(KeysToShiftState(WORD(message.WParam)), message.XPos(), message.YPos()); return;
        case WM_CONTEXTMENU: {
            // A nonzero Result means the request was already answered, so a second menu must not
            // open.
            if (message.Result != 0) return;
            POINT pt{message.XPos(), message.YPos()};
            // A request from the keyboard carries -1, -1 in place of a position; the menu then
            // opens at the control's top left corner. The point is made a screen point first
            // because the next step converts it back.
            if (pt.x == -1 && pt.y == -1) pt = ClientToScreen(POINT{0, 0});
            bool handled = false;
            DoContextPopup(ScreenToClient(pt), handled);
            message.Result = handled ? 1 : 0;
            if (handled) return;
            break;
        }
        case CM_VISIBLECHANGED:
            // Hidden now or shown, the place is the parent's to paint again either way.
            InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
            return;
        case CM_ENABLEDCHANGED:
        case CM_COLORCHANGED:
        case CM_TEXTCHANGED:
            Invalidate();
            return;
        case CM_FONTCHANGED: Invalidate(); return;
        case CM_PARENTFONTCHANGED:
            if (FParentFont && FParent) {
                FFont.Assign(&FParent->Font());
                // A change reported by the font during Assign runs FontChanged, which clears
                // FParentFont. It is set again here, or the control would follow its parent just
                // once.
                FParentFont = true;
            }
            return;
        case CM_PARENTCOLORCHANGED:
            if (FParentColor && FParent) {
                SetColor(FParent->Color());
                // SetColor clears FParentColor even when the colour is the same, so the flag has
                // to be restored to keep following the parent.
                FParentColor = true;
            }
            return;
        case CM_PARENTSHOWHINTCHANGED:
            if (FParentShowHint && FParent) {
                FShowHint = FParent->ShowHint();
                FParentShowHint = true;
            }
            return;
        case CM_HITTEST: message.Result = HTCLIENT; return;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            // The parent hears of the pointer entering or leaving too; LParam tells it which child
            // is meant.
            if (FParent) FParent->Perform(message.Msg, 0, reinterpret_cast<LPARAM>(this));
            return;
        case WM_CANCELMODE:
            // The mouse taken while the button is held: no release will come to click.
            FControlState.Exclude(csClicked);
            if (MouseCapture()) SetMouseCapture(false);
            return;
        case WM_CAPTURECHANGED:
            if (LosesHeldMouse(message)) FControlState.Exclude(csClicked);
            break;
        case WM_WINDOWPOSCHANGED: break;
        default: break;
    }
    TComponent::Dispatch(message);
}

void TControl::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
        case WM_GETTEXT: {
            const std::u16string text = rtl::Utf8ToUtf16(GetText());
            auto* out = reinterpret_cast<char16_t*>(message.LParam);
            if (!out || message.WParam == 0) {
                message.Result = 0;
                return;
            }
            // WParam is the room in the buffer counted in UTF-16 units, the final zero included.
            // "Hello" with WParam 4 copies "Hel", writes the zero and returns 3.
            const size_t n = std::min<size_t>(text.size(), message.WParam - 1);
            std::copy_n(text.begin(), n, out);
            out[n] = 0;
            message.Result = LRESULT(n);
            return;
        }
        // The length is in UTF-16 units, not in the bytes of the UTF-8 text held: "é" counts 1
        // although it takes 2 bytes. The final zero is not counted.
        case WM_GETTEXTLENGTH: message.Result = LRESULT(rtl::Utf8ToUtf16(GetText()).size()); return;
        case WM_SETTEXT: {
            const auto* in = reinterpret_cast<const char16_t*>(message.LParam);
            TextChanged(in ? rtl::Utf16ToUtf8(in) : std::string());
            message.Result = 1;
            return;
        }
        default: break;
    }
}

void TControl::SetParent(TWinControl* parent) {
    if (FParent == parent) return;
    // Refused before anything is changed, so a failed call leaves the control with its old parent.
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // The old parent gives the control up before the new one takes it, so it is not in two child
    // lists at once. A null parent ends here, with the control merely removed.
    if (FParent) FParent->RemoveControl(this);
    if (parent) {
        parent->InsertControl(this);
        UpdateAnchorRules();
    }
}

void TControl::SetName(const std::string& name) {
    auto* ownerControl = dynamic_cast<TControl*>(Owner());
    // Decided before the name changes, since the old name is what the caption is compared with.
    // Renaming "Button1" to "OkButton" changes a caption "Button1" but leaves "OK" alone. While
    // the control or its owner is loading, the caption is not touched.
    const bool changeText = FControlStyle.Contains(csSetCaption) && !FComponentState.Contains(csLoading) &&
                            Name() == GetText() &&
                            (!ownerControl || !ownerControl->ComponentState().Contains(csLoading));
    TComponent::SetName(name);
    if (changeText) SetText(name);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* value) {
    // A value that is null or not a windowed control is passed over silently, so this cannot be
    // used to detach a control from its parent.
    if (auto* parent = dynamic_cast<TWinControl*>(value)) SetParent(parent);
}

void TControl::Loaded() {
    TComponent::Loaded();
    // The reader keeps the parent's values in force while it reads.
    if (FParent) {
        if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
        if (FParentFont) Perform(CM_PARENTFONTCHANGED);
        if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED);
    }
    UpdateAnchorRules();
}

void TControl::DoConstraints(int& width, int& height) {
    int minW = FConstraints.MinWidth, minH = FConstraints.MinHeight;
    int maxW = FConstraints.MaxWidth, maxH = FConstraints.MaxHeight;
    // The limits are handed over as copies: an override of ConstrainedResize changes them for this
    // one call and leaves FConstraints as it was.
    ConstrainedResize(minW, minH, maxW, maxH);
    // The minimum is applied after the maximum and so wins when they conflict: with a maximum of
    // 50 and a minimum of 100, a width of 70 goes to 50 and then to 100.
    if (maxW > 0 && width > maxW) width = maxW;
    if (minW > 0 && width < minW) width = minW;
    if (maxH > 0 && height > maxH) height = maxH;
    if (minH > 0 && height < minH) height = minH;
}

bool TControl::CanResize(int& newWidth, int& newHeight) {
    bool resize = true;
    // The handler may refuse the size or change it through the references. SetBounds has applied
    // the limits before this, so a size changed here is not checked against them again.
    if (OnCanResize) OnCanResize(this, newWidth, newHeight, resize);
    return resize;
}

bool TControl::CanAutoSize(int& newWidth, int& newHeight) { return true; }

void TControl::SetBounds(int left, int top, int width, int height) {
    if (!FComponentState.Contains(csLoading)) {
        DoConstraints(width, height);
        // A refused size keeps the old width and height, but a new position in the same call still
        // takes effect.
        if ((width != FWidth || height != FHeight) && !CanResize(width, height)) {
            width = FWidth;
            height = FHeight;
        }
    }
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    // The old place must be invalidated while the fields still hold it. It is passed as not opaque
    // because the control may no longer cover it.
    InvalidateControl(FVisible, false);
    FLeft = left;
    FTop = top;
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    UpdateAnchorRules();
    Invalidate();
    // Handlers of this message already find the new bounds. The parent aligns next, and Resize
    // comes last; it runs for a mere move as well as for a new size.
    Perform(WM_WINDOWPOSCHANGED, 0, 0);
    if (FParent) FParent->AlignControl(this);
    Resize();
}

// Writes the fields and nothing else: no limits, no repainting, no aligning, no anchor rules and
// no OnResize. The caller answers for all of these, and for sizes not being negative.
void TControl::SetBoundsQuiet(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
}

void TControl::UpdateBoundsRect(const RECT& r) {
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

// Records what anchoring starts from. FAnchorRules.x holds the width when both sides are anchored,
// the left edge for akRight alone, and otherwise the middle; y works the same way. With left 10
// and width 80 these are 80, 10 and 50. Nothing is recorded while loading or while FAnchorMove is
// set.
void TControl::UpdateAnchorRules() {
    if (FAnchorMove || FComponentState.Contains(csLoading)) return;
    if (FAnchors == TAnchors{akLeft, akTop}) {
        FOriginalParentSize = POINT{0, 0};
        return;
    }
    if (FAnchors.Contains(akRight)) FAnchorRules.x = FAnchors.Contains(akLeft) ? FWidth : FLeft;
    else FAnchorRules.x = FLeft + FWidth / 2;
    if (FAnchors.Contains(akBottom)) FAnchorRules.y = FAnchors.Contains(akTop) ? FHeight : FTop;
    else FAnchorRules.y = FTop + FHeight / 2;
    if (!FParent) return;
    // While the parent is being read, its design size, if it has one, stands in for the current
    // client size as the base of the anchors.
    if (FParent->ComponentState().Contains(csReading) || FParent->ComponentState().Contains(csLoading)) {
        if (FParent->FDesignSize.x > 0) FOriginalParentSize = FParent->FDesignSize;
        else FOriginalParentSize = POINT{FParent->ClientRect().right, FParent->ClientRect().bottom};
    } else {
        const RECT r = FParent->ClientRect();
        FOriginalParentSize = POINT{r.right, r.bottom};
    }
}

RECT TControl::ClientRect() { return RECT{0, 0, FWidth, FHeight}; }

// Adds the wanted client width to whatever the frame takes: with width 120 and client width 116,
// asking for 200 sets 204. For a control whose client area is its whole rectangle the frame is 0.
void TControl::SetClientWidth(int value) { SetWidth(FWidth - ClientRect().right + value); }

void TControl::SetClientHeight(int value) { SetHeight(FHeight - ClientRect().bottom + value); }

// The parent's client origin plus the control's own position: a parent at 200, 100 and a control
// at 10, 20 give 210, 120. Both point conversions go through here, so they raise the same
// exception when there is no parent.
POINT TControl::ClientOrigin() {
    if (!FParent) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    const POINT p = FParent->ClientOrigin();
    return POINT{p.x + FLeft, p.y + FTop};
}

POINT TControl::ClientToScreen(POINT pt) {
    const POINT o = ClientOrigin();
    return POINT{pt.x + o.x, pt.y + o.y};
}

POINT TControl::ScreenToClient(POINT pt) {
    const POINT o = ClientOrigin();
    return POINT{pt.x - o.x, pt.y - o.y};
}

void TControl::SetAlign(TAlign value) {
    if (FAlign == value) return;
    const TAlign old = FAlign;
    FAlign = value;
    // Aligned controls take the anchors of their side.
    switch (value) {
        case alTop: FAnchors = {akLeft, akTop, akRight}; break;
        case alBottom: FAnchors = {akLeft, akRight, akBottom}; break;
        case alLeft: FAnchors = {akLeft, akTop, akBottom}; break;
        case alRight: FAnchors = {akRight, akTop, akBottom}; break;
        case alClient: FAnchors = {akLeft, akTop, akRight, akBottom}; break;
        default:
            // Going to alNone or alCustom from some alignment restores the default anchors.
            // Anchors set by hand on a control that had alNone are kept.
            if (old != alNone) FAnchors = {akLeft, akTop};
            break;
    }
    if (FParent && !FComponentState.Contains(csLoading)) {
        // Turning between a horizontal and a vertical side swaps width and height so the bar keeps
        // its thickness: 400 by 30 at the top becomes 30 by 400 at the left, before the parent
        // aligns it.
        if (old == alTop || old == alBottom) {
            if (value == alRight || value == alLeft) SetBounds(FLeft, FTop, FHeight, FWidth);
        } else if ((old == alLeft || old == alRight) && (value == alTop || value == alBottom)) {
            SetBounds(FLeft, FTop, FHeight, FWidth);
        }
        FParent->Realign();
    }
}

void TControl::SetAnchors(TAnchors value) {
    if (FAnchors == value) return;
    FAnchors = value;
    UpdateAnchorRules();
}

void TControl::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    if (value) AdjustSize();
}

void TControl::AdjustSize() {
    if (!FAutoSize || FComponentState.Contains(csLoading)) return;
    int w = FWidth, h = FHeight;
    // CanAutoSize starts from the current size and changes it in place, or returns false to leave
    // the bounds alone. The base version changes nothing.
    if (CanAutoSize(w, h)) SetBounds(FLeft, FTop, w, h);
}

void TControl::SetVisible(bool value) {
    if (FVisible == value) return;
    // Runs while FVisible still has the old value; CM_VISIBLECHANGED comes when it has the new
    // one. The parent aligns last, as a shown or hidden control can change the room left for
    // others.
    VisibleChanging();
    FVisible = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    if (FParent && !FComponentState.Contains(csLoading)) FParent->AlignControl(this);
}

bool TControl::IsVisibleInTree() {
    TControl* c = this;
    while (c) {
        if (!c->FVisible) return false;
        if (!c->FParent) return true;
        c = c->FParent;
    }
    return true;
}

void TControl::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const std::string& value) {
    if (GetText() == value) return;
    TextChanged(value);
}

void TControl::TextChanged(const std::string& value) {
    FText = value;
    Perform(CM_TEXTCHANGED);
}

void TControl::FontChanged(TObject*) {
    // Any reported font change makes the font the control's own. A copy from the parent passes
    // through here too, so handlers of CM_FONTCHANGED see FParentFont false even then.
    FParentFont = false;
    if (FAutoSize) AdjustSize();
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool value) {
    if (FParentFont == value) return;
    FParentFont = value;
    // Turning the flag on fetches the parent's font at once, except during reading, when Loaded
    // does it. Turning it off keeps the current font.
    if (value && FParent && !FComponentState.Contains(csReading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor value) {
    if (FColor == value) {
        // Setting the colour it already has still makes it the control's own, so a later change of
        // the parent's colour is not taken over.
        FParentColor = false;
        return;
    }
    FColor = value;
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    if (value && FParent && !FComponentState.Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetShowHint(bool value) {
    if (FShowHint == value && !FParentShowHint) return;
    FShowHint = value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (FParentShowHint == value) return;
    FParentShowHint = value;
    if (value && FParent && !FComponentState.Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor value) {
    if (FCursor == value) return;
    FCursor = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* value) {
    FPopupMenu = value;
    // Asks the menu to report its destruction, so that Notification can clear FPopupMenu before
    // the pointer goes stale.
    if (value) value->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
    // Meant for windowless controls, which are drawn in the parent's window. The rectangle is in
    // the parent's client coordinates, as are the bounds.
    if (!FParent || !FParent->HandleAllocated() || !isVisible || IsWindowed()) return;
    RECT r = BoundsRect();
    // What the control does not cover (its old place, once moved, shrunk or hidden) is the
    // parent's to erase, unless the parent paints all of itself.
    InvalidateRect(FParent->Handle(), &r, !(isOpaque || FParent->ControlStyle().Contains(csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Repaint() {
    if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
    Invalidate();
    FParent->Update();
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::BringToFront() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    // Taken out before it is added again, so the control stays in the list once. The end of the
    // list is the front and its beginning the back.
    std::erase(list, this);
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!FParent) return;
    auto& list = FParent->FControls;
    std::erase(list, this);
    list.insert(list.begin(), this);
    Invalidate();
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::DoContextPopup(POINT mousePos, bool& handled) {
    if (OnContextPopup) OnContextPopup(this, mousePos, handled);
    if (handled || !FPopupMenu || !FPopupMenu->AutoPopup()) return;
    // Set before the menu opens, so WM_CONTEXTMENU is not passed on further. An OnContextPopup
    // handler that sets it itself keeps the menu from opening.
    handled = true;
    const POINT screen = ClientToScreen(mousePos);
    SendCancelMode();
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(screen.x, screen.y);
}

void TControl::SendCancelMode() {
    TCustomForm* form = GetParentForm(this);
    if (form && form->HandleAllocated()) {
        if (HWND capture = GetCapture()) {
            TControl* captured = FindControl(capture);
            // The control's own capture is left alone, and so is its parent's window, which holds
            // the mouse on behalf of windowless children. SendMessage returns when the other
            // control has dealt with the cancel.
            if (captured && captured != this && captured != FParent) SendMessage(capture, WM_CANCELMODE, 0, 0);
        }
    }
}

HWND TControl::GetParentHandle() { return FParent ? FParent->Handle() : nullptr; }

// Lends a DC of the parent's window with its origin moved to the control's corner and clipped to
// its size, so drawing starts at 0, 0. The window is handed back as well, since ReleaseDC needs
// it.
HDC TControl::GetDeviceContext(HWND& windowHandle) {
    if (!FParent) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    windowHandle = FParent->Handle();
    HDC dc = GetDCEx(windowHandle, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_USESTYLE);
    SetViewportOrgEx(dc, FLeft, FTop, nullptr);
    IntersectClipRect(dc, 0, 0, FWidth, FHeight);
    return dc;
}

namespace {
// A windowless control holding the mouse: its parent's window has the capture.
TControl* CaptureControl = nullptr;
}  // namespace

TControl* GetCaptureControl() {
    TControl* result = FindControl(GetCapture());
    // CaptureControl counts just while its parent's window really has the capture; otherwise the
    // windowed control, or nil, is the answer.
    if (result && CaptureControl && CaptureControl->Parent() == result) result = CaptureControl;
    return result;
}

void SetCaptureControl(TControl* control) {
    // A windowless control letting go is told nothing; one that another control takes the mouse
    // from hears of it from its parent's window, which loses the capture first.
    if (!control || control == CaptureControl) CaptureControl = nullptr;
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns. CaptureControl must still name the
    // old holder at that moment, so that PassMouseLoss can tell it; hence it is cleared after this
    // call as well.
    ReleaseCapture();
    CaptureControl = nullptr;
    if (!control) return;
    if (!control->IsWindowed()) {
        if (!control->Parent()) return;
        CaptureControl = control;
        control = control->Parent();
    }
    SetCapture(static_cast<TWinControl*>(control)->Handle());
}

TControl* CapturedWindowlessControl() { return CaptureControl; }

void TWinControl::PassMouseLoss(const TMessage& message) {
    TControl* held = CaptureControl;
    if (!held || held->Parent() != this) return;
    if (message.Msg == WM_CAPTURECHANGED) {
        // LParam is the window getting the capture. When that is this same window, the windowless
        // child has lost nothing.
        if (reinterpret_cast<HWND>(message.LParam) == FHandle) return;
        // Forgotten before the child is told, so that MouseCapture already answers false in its
        // handler. On WM_CANCELMODE the child still holds the mouse and lets go itself.
        CaptureControl = nullptr;
    }
    held->Perform(message.Msg, message.WParam, message.LParam);
}

bool LosesHeldMouse(const TMessage& message) {
    return message.Msg == WM_CANCELMODE || (message.Msg == WM_CAPTURECHANGED && GetKeyState(VK_LBUTTON) < 0);
}

bool TControl::MouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
    // Letting go without holding the mouse does nothing, so one control cannot take the capture
    // from another by passing false.
    if (MouseCapture() == value) return;
    SetCaptureControl(value ? this : nullptr);
}

// ---- TGraphicControl ----

const TClassInfo TGraphicControl::Class = ClassInfoOf<TGraphicControl>("TGraphicControl", &TControl::Class);

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), FCanvas(new TControlCanvas) {
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
    // The parent gives the control up before the canvas is deleted, so that it cannot ask for a
    // paint on a canvas that is gone.
    if (FParent) FParent->RemoveControl(this);
    delete FCanvas;
}

void TGraphicControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_PAINT) {
        // WParam carries the DC to paint on; without one the message is dropped. The DC is lent
        // for this paint, so the canvas gives it up afterwards, also when Paint throws.
        if (message.WParam) {
            FCanvas->SetHandle(reinterpret_cast<HDC>(message.WParam));
            try {
                Paint();
            } catch (...) {
                FCanvas->SetHandle(nullptr);
                throw;
            }
            FCanvas->SetHandle(nullptr);
        }
        return;
    }
    TControl::Dispatch(message);
}

// ---- Choosing items from scripts ----

namespace velmora::vcl {
namespace {
std::vector<std::pair<const TClassInfo*, TItemChooser>>& Choosers() {
    // Made on first use, so classes in other source files can register during static
    // initialization, whatever order that runs in.
    static std::vector<std::pair<const TClassInfo*, TItemChooser>> choosers;
    return choosers;
}
}  // namespace

// Keeps the address of the class record, which must outlive the entry. When a class registers
// twice, ChooseItem uses the entry made first.
void RegisterItemChooser(const TClassInfo& cls, TItemChooser chooser) { Choosers().emplace_back(&cls, std::move(chooser)); }

void UnregisterItemChooser(const TClassInfo& cls) {
    auto& list = Choosers();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == &cls; }), list.end());
}

bool ChooseItem(TControl& control, const std::string& item, std::string& error) {
    // The outer loop climbs from the control's own class, so the nearest ancestor with a chooser
    // wins. Its answer is final: when it returns false, no chooser further up is tried.
    for (const TClassInfo* c = &control.ClassType(); c; c = c->Parent)
        for (auto& [cls, chooser] : Choosers())
            if (cls == c) return chooser(control, item, error);
    error = control.Name() + " (" + control.ClassName() + ") has no items to choose from";
    return false;
}

namespace {
std::vector<std::pair<const TClassInfo*, TItemLister>>& Listers() {
    static std::vector<std::pair<const TClassInfo*, TItemLister>> listers;
    return listers;
}
}  // namespace

void RegisterItemLister(const TClassInfo& cls, TItemLister lister) { Listers().emplace_back(&cls, std::move(lister)); }

void UnregisterItemLister(const TClassInfo& cls) {
    auto& list = Listers();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == &cls; }), list.end());
}

bool ListItems(TControl& control, std::vector<std::string>& items, std::string& error) {
    for (const TClassInfo* c = &control.ClassType(); c; c = c->Parent)
        for (auto& [cls, lister] : Listers())
            if (cls == c) {
                // The list is replaced only when a lister is found; otherwise items stays as the
                // caller passed it and error gives the reason.
                items = lister(control);
                return true;
            }
    error = control.Name() + " (" + control.ClassName() + ") lists no items";
    return false;
}
}  // namespace velmora::vcl

// ---- Parent forms ----

TCustomForm* GetParentForm(TControl* control) {
    while (control && control->Parent()) control = control->Parent();
    // The climb ends at the topmost control, so for a form placed inside another form the outer
    // one is found. A null control, or a top that is no form, gives nil.
    return dynamic_cast<TCustomForm*>(control);
}

TCustomForm* ValidParentForm(TControl* control) {
    TCustomForm* form = GetParentForm(control);
    // A null control is allowed here too: the message then has an empty name between the quotes.
    if (!form) throw EInvalidOperation("Control '" + (control ? control->Name() : std::string()) + "' has no parent form");
    return form;
}
