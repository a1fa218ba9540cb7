/*
 * Stacks sections one above another in a panel and lets the user drag the splitter below a section
 * to share out the height. A layout pass runs in UpdateLayout: CalcSectionSizes turns the
 * sections' weights into pixel heights and ApplySectionSizes moves the windows and splitters. A
 * drag changes a splitter's split position and fires OnMoved; the section that owns the splitter
 * passes this to the panel, which recalculates the weights and lays out again. FSizingSection
 * carries the dragged section into that pass, while FArranging and FUpdateCount hold back nested
 * or premature passes.
 */
#include "rtl/xp/XPSplit.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PatternBitmap.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds halves to even, as the layout's arithmetic does.
int Round(double value) { return int(std::nearbyint(value)); }

// A weight that is not a finite number, or below zero, counts as nothing.
double Weight(double coef) { return std::isfinite(coef) && coef > 0 ? coef : 0; }

bool Loading(const TComponent& c) {
    return c.ComponentState().Contains(csLoading) || c.ComponentState().Contains(csReading);
}

// The 4 x 4 checker that frames sections and panels while they are designed, loaded on first use.
HBITMAP DesignPattern = nullptr;

// Clearing the handle after the delete lets a later FrameDesignPattern load the bitmap again
// instead of drawing with a dead one.
void FreeDesignPattern() {
    if (DesignPattern) DeleteObject(DesignPattern);
    DesignPattern = nullptr;
}

// Registers the clean-up for the cached bitmap. No start-up routine is given, because the bitmap
// is loaded by the first frame drawn.
const velmora::TUnitStartupRegistrar PatternUnit(velmora::TStartupStep::ControlLibrary, "XPSplit", nullptr,
                                                 &FreeDesignPattern);

void FrameDesignPattern(HDC dc, int width, int height) {
    if (!DesignPattern)
        if (HMODULE module = FindResourceModule("XPSECTIONSPATTERN", RT_BITMAP))
            DesignPattern = LoadBitmapA(module, "XPSECTIONSPATTERN");
    // Without the resource no frame is drawn, and the lookup is tried again at the next call
    // because the handle is still null.
    if (!DesignPattern) return;
    HBRUSH brush = CreatePatternBrush(DesignPattern);
    const RECT r{0, 0, width, height};
    FrameRect(dc, &r, brush);
    // The brush is made anew for each frame and belongs to this call; the bitmap stays cached.
    DeleteObject(brush);
}

bool Designing(const TComponent& c) { return c.ComponentState().Contains(csDesigning); }

}  // namespace

// ---- Shared routines ----

int GetSectionCount(TWinControl* control) {
    // A null control counts as empty. Hidden sections are counted too, unlike in ShownSections.
    if (!control) return 0;
    int count = 0;
    for (int i = 0; i < control->ControlCount(); ++i)
        if (dynamic_cast<TXPCustomSection*>(control->Controls(i))) ++count;
    return count;
}

// The index counts sections alone, in the order of Controls, so splitters in between do not shift
// it. With section, splitter, section as children, index 1 gives the third child. A null control,
// a negative index or one past the last section gives null.
TXPCustomSection* GetSectionByIndex(TWinControl* control, int index) {
    if (!control || index < 0) return nullptr;
    for (int i = 0; i < control->ControlCount(); ++i)
        if (auto* section = dynamic_cast<TXPCustomSection*>(control->Controls(i)))
            if (index-- == 0) return section;
    return nullptr;
}

// ---- TXPSectionSplitter ----

namespace {
// Shared by the splitter's and the panel's property lists. It stands above the class infos that
// use those lists, since objects at namespace scope are initialised in the order of their
// definition.
const std::vector<std::string> ResizeStyleNames{"rsNone", "rsLine", "rsUpdate", "rsPattern"};

void SplitterProperties(TPropertyList& l) {
    using T = TXPSectionSplitter;
    l.Int<T>("MinSize", &T::MinSize, &T::SetMinSize);
    l.Enum<T, TResizeStyle>("ResizeStyle", ResizeStyleNames, &T::ResizeStyle, &T::SetResizeStyle);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
    l.Event("OnCanResize", &T::OnCanResize);
    l.Event("OnMoved", &T::OnMoved);
    l.Event("OnPaint", &T::OnPaint);
}
}  // namespace

const TClassInfo TXPSectionSplitter::Class =
    ClassInfoOf<TXPSectionSplitter>("TXPSectionSplitter", &TGraphicControl::Class, SplitterProperties);

TXPSectionSplitter::TXPSectionSplitter(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle.Include(csNoDesignVisible);
    // The splitter moves up and down only.
    SetCursor(crVSplit);
}

TXPSectionSplitter::~TXPSectionSplitter() {
    // A destroyed splitter must take its handler out of the active control, or the next key there
    // would call into freed memory.
    UnhookKeys();
    ReleaseLineDC();
}

void TXPSectionSplitter::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Invalidate();
}

// Returns whether the move is accepted. The handler gets the position by reference, so it can also
// limit it; a section's own handler does just that and leaves the acceptance alone.
bool TXPSectionSplitter::CanResize(int& newPos) {
    bool accept = true;
    if (OnCanResize) OnCanResize(this, newPos, accept);
    return accept;
}

// Borrows OnKeyDown of the form's active control for the length of a drag, because a graphic
// control has no window to receive keys. Other keys are passed on to the handler that was there
// before.
void TXPSectionSplitter::HookKeys() {
    // Hooking twice without this would store the splitter's own handler as the old one, and
    // passing a key on would then call itself without end.
    UnhookKeys();
    TCustomForm* form = GetParentForm(this);
    FActiveControl = form ? form->ActiveControl() : nullptr;
    if (!FActiveControl) return;
    FOldKeyDown = FActiveControl->OnKeyDown;
    FActiveControl->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
        if (key == VK_ESCAPE) {
            StopSizing(true);
            // A zero key marks Escape as used up, so the control does not act on it as well.
            key = 0;
            return;
        }
        if (FOldKeyDown) FOldKeyDown(sender, key, shift);
    };
}

void TXPSectionSplitter::UnhookKeys() {
    if (!FActiveControl) return;
    FActiveControl->OnKeyDown = FOldKeyDown;
    FActiveControl = nullptr;
    FOldKeyDown = nullptr;
}

void TXPSectionSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The inherited call comes first; other buttons get nothing beyond it, so a right click starts
    // no drag.
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // A drag whose release never came starts afresh: its hook is not hooked over.
    EndDrag();
    FSizing = true;
    FDownPos = POINT{x, y};
    // The starting top and the sections' saved heights are one snapshot. The xrmAdjacent mode
    // measures the whole drag against it, even when rsUpdate has moved the sections in the
    // meantime.
    FOldTop = FTop;
    if (FParent)
        for (int i = 0; i < FParent->ControlCount(); ++i)
            if (auto* section = dynamic_cast<TXPCustomSection*>(FParent->Controls(i)))
                section->SetSavedHeight(section->Height());
    FSplitPos = FTop + (y - FDownPos.y);
    if (FParent && DrawsLines()) {
        // The panel's own DC, over its sections and clipped only by its siblings.
        FLineDC = GetDCEx(FParent->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
        // Only the pattern style needs a brush of its own. For the other line style PATINVERT uses
        // the brush a fresh DC holds, which is white and so inverts the pixels beneath.
        if (FResizeStyle == rsPattern) {
            FBrush = CreatePatternBrush(AllocPatternBitmap(clBlack, clWhite)->Handle());
            FPrevBrush = SelectObject(FLineDC, FBrush);
        }
    }
    HookKeys();
    if (DrawsLines()) {
        // The preview may move the split positions of all splitters, so it must run before the
        // lines are drawn at those positions.
        PreviewLayout();
        DrawLines();
    }
}

void TXPSectionSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FSizing || !shift.Contains(ssLeft)) return;
    // The mouse position is relative to the splitter, so adding its top gives panel coordinates,
    // whether or not the splitter has moved since the press. With the top at 104, a press at y 2
    // and the mouse now at y 32, the new position is 134.
    int newPos = FTop + (y - FDownPos.y);
    if (!CanResize(newPos)) return;
    // The old line has to be erased while FSplitPos still holds the place where it was drawn;
    // afterwards the second XOR would hit other pixels and leave both lines on the screen.
    if (DrawsLines() && FLineVisible) DrawLines();
    FSplitPos = newPos;
    if (FResizeStyle == rsUpdate) UpdateSize();
    if (DrawsLines()) {
        PreviewLayout();
        DrawLines();
    }
}

void TXPSectionSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FSizing) return;
    // The line goes before the layout moves the sections, while the pixels under it are still
    // those it was drawn over.
    if (DrawsLines() && FLineVisible) DrawLines();
    // With rsUpdate the last mouse move has usually applied this position already; UpdateSize then
    // sees no change and OnMoved is not fired twice.
    UpdateSize();
    StopSizing(false);
}

// Without ExtendedResize the other splitters keep their split positions, and the drag shows just
// the line of the dragged one.
void TXPSectionSplitter::PreviewLayout() {
    if (auto* panel = dynamic_cast<TXPCustomSectionsPanel*>(FParent))
        if (panel->ExtendedResize()) panel->PreviewLayout(this);
}

// XORs the brush into the screen, so drawing the same rectangle a second time restores what was
// there.
void TXPSectionSplitter::DrawLine(HDC dc) { PatBlt(dc, FLeft, FSplitPos, FWidth, FHeight, PATINVERT); }

// Toggles the lines: one call shows them, the next erases them, and FLineVisible records which
// state holds. The split positions must not change between the two calls of a pair. With
// ExtendedResize each visible splitter of a visible section is drawn, all through the DC of the
// dragged one.
void TXPSectionSplitter::DrawLines() {
    if (!FLineDC) return;
    FLineVisible = !FLineVisible;
    auto* panel = dynamic_cast<TXPCustomSectionsPanel*>(FParent);
    if (!panel || !panel->ExtendedResize()) {
        DrawLine(FLineDC);
        return;
    }
    for (int i = 0; i < panel->ControlCount(); ++i) {
        auto* splitter = dynamic_cast<TXPSectionSplitter*>(panel->Controls(i));
        if (!splitter || !splitter->Visible()) continue;
        auto* section = dynamic_cast<TXPCustomSection*>(splitter->Owner());
        if (section && section->Visible()) splitter->DrawLine(FLineDC);
    }
}

void TXPSectionSplitter::ReleaseLineDC() {
    if (!FLineDC) return;
    // GDI does not delete a brush that is still selected into a DC, so the previous brush goes
    // back first.
    if (FBrush) {
        SelectObject(FLineDC, FPrevBrush);
        DeleteObject(FBrush);
        FBrush = nullptr;
        FPrevBrush = nullptr;
    }
    // Asking a parent that is going away for its handle would make it a window again.
    ReleaseDC(FParent && FParent->HandleAllocated() ? FParent->Handle() : nullptr, FLineDC);
    FLineDC = nullptr;
}

// Fires OnMoved when the split position differs from the one last reported. In a section this
// leads to SplitterMoved and a new layout.
void TXPSectionSplitter::UpdateSize() {
    if (FSplitPos == FLastPos) return;
    Invalidate();
    FLastPos = FSplitPos;
    if (OnMoved) OnMoved(this);
}

// Clears the drag state and tells whether there was a drag, so calling it without one does no
// harm. The lines are erased first, since that needs the DC released right after.
bool TXPSectionSplitter::EndDrag() {
    if (!FSizing) return false;
    if (FLineVisible) DrawLines();
    FSizing = false;
    ReleaseLineDC();
    UnhookKeys();
    return true;
}

// EndDrag clears FSizing before the capture is given up, so a message about the lost mouse that
// this causes does not end the drag a second time in Dispatch. With notifyMoved, OnMoved fires
// without the comparison UpdateSize makes, and the panel lays out from the split position last
// reached.
void TXPSectionSplitter::StopSizing(bool notifyMoved) {
    if (EndDrag() && MouseCapture()) SetMouseCapture(false);
    if (notifyMoved && OnMoved) OnMoved(this);
}

void TXPSectionSplitter::Dispatch(TMessage& message) {
    // The mouse taken mid-drag (a modal form, a menu) ends the drag as Escape does.
    if (FSizing && LosesHeldMouse(message)) StopSizing(true);
    TGraphicControl::Dispatch(message);
}

void TXPSectionSplitter::Paint() {
    // A handler replaces the drawing altogether; it is asked even when the splitter is
    // transparent.
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    if (FTransparent) return;
    Canvas().Brush().SetColor(XPPalette.FaceColor);
    Canvas().FillRect(RECT{0, 0, FWidth, FHeight});
}

// ---- TXPCustomSection ----

namespace {
void SectionProperties(TPropertyList& l) {
    using T = TXPCustomSection;
    ColorProp(l.Int<T>("BorderColor", &T::BorderColor, &T::SetBorderColor));
    l.Int<T>("MinSize", &T::MinSize, &T::SetMinSize);
    l.Bool<T>("Resizeable", &T::Resizeable, &T::SetResizeable);
    l.Bool<T>("ShowBorder", &T::ShowBorder, &T::SetShowBorder);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
}
}  // namespace

const TClassInfo TXPCustomSection::Class =
    ClassInfoOf<TXPCustomSection>("TXPCustomSection", &TXPNonFlickingControl::Class, SectionProperties);
const TClassInfo TXPSection::Class = ClassInfoOf<TXPSection>("TXPSection", &TXPCustomSection::Class);

TXPCustomSection::TXPCustomSection(TComponent* owner) : TXPNonFlickingControl(owner) {
    // The section owns its splitter, though both are children of the panel. DrawLines and
    // PreviewLayout rely on this when they go from a splitter to its section through Owner.
    FSplitter = new TXPSectionSplitter(this);
    FSplitter->SetHeight(5);
    FSplitter->SetMinSize(50);
    FSplitter->SetTransparent(true);
    FSplitter->OnCanResize = [this](TObject* sender, int& newPos, bool& accept) {
        SplitterCanResize(sender, newPos, accept);
    };
    FSplitter->OnMoved = [this](TObject* sender) { SplitterMoved(sender); };
    FControlStyle.Include(csAcceptsControls);
    FTransparent = true;
    SetTabStop(false);
    SetBounds(FLeft, FTop, 185, FHeight);
}

TXPCustomSection::~TXPCustomSection() {
    // Leaving the panel here still runs this class's SetParent, which takes the splitter along and
    // lets the panel close the gap. In a base destructor the override would no longer be reached.
    if (FParent) SetParent(nullptr);
}

TXPCustomSectionsPanel* TXPCustomSection::Panel() const { return dynamic_cast<TXPCustomSectionsPanel*>(FParent); }

void TXPCustomSection::SetShowBorder(bool value) {
    if (FShowBorder == value) return;
    FShowBorder = value;
    // The border takes one pixel on each side from the area for child controls, so they are
    // aligned again.
    Realign();
    Invalidate();
}

void TXPCustomSection::SetBorderColor(TColor value) {
    if (FBorderColor == value) return;
    FBorderColor = value;
    Invalidate();
}

void TXPCustomSection::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    // A section without an owner may go into any parent; an owned one is refused before anything
    // has changed.
    if (parent && Owner() && !dynamic_cast<TXPCustomSectionsPanel*>(parent))
        throw EInvalidOperation(ClassName() + " can be inserted only in TXPCustomSectionsPanel.");
    // The old panel is taken before the inherited call changes FParent, and arranged after it,
    // when the section no longer counts among its children.
    TXPCustomSectionsPanel* oldPanel = Panel();
    TXPNonFlickingControl::SetParent(parent);
    if (oldPanel) oldPanel->RenormalizeAndArrange();
    if (FSplitter) FSplitter->SetParent(parent);
    if (TXPCustomSectionsPanel* panel = Panel()) {
        FSplitter->SetResizeStyle(panel->ResizeStyle());
        FSplitter->SetHeight(panel->SplitterWidth());
        panel->RenormalizeAndArrange();
    }
}

void TXPCustomSection::SetBounds(int left, int top, int width, int height) {
    TXPNonFlickingControl::SetBounds(left, top, width, height);
    TXPCustomSectionsPanel* panel = Panel();
    // While the panel arranges, a change of bounds comes from the panel itself: it must neither
    // rewrite the weights nor start another pass. While loading, the weights are left to Loaded.
    if (!panel || Loading(*this) || Loading(*panel) || panel->Arranging()) return;
    const std::vector<TXPCustomSection*> shown = panel->ShownSections();
    const double free = double(panel->ClientHeight() - panel->GetTopMargin() - panel->GetBottomMargin() -
                               (int(shown.size()) - 1) * FSplitter->Height());
    // A squeezed panel has no height to share out; the weights stay as they were.
    if (free > 0) {
        // The new height becomes the section's share of the free height, and the other resizeable
        // sections are scaled to fill the rest. With 400 free and a height of 100 the share is
        // 0.25; others of 0.5 and 0.3 are multiplied by 0.75 / 0.8 and become about 0.469 and
        // 0.281.
        FSizeCoef = FHeight / free;
        double sum = Weight(FSizeCoef), total = 0;
        for (TXPCustomSection* s : shown) {
            if (s == this) continue;
            if (!s->Resizeable())
                sum += Weight(s->FSizeCoef);
            else
                total += Weight(s->FSizeCoef);
        }
        const double c = total != 0 ? (1 - sum) / total : 0;
        for (TXPCustomSection* s : shown)
            if (s != this && s->Resizeable()) s->FSizeCoef = c * Weight(s->FSizeCoef);
    }
    panel->UpdateLayout();
}

void TXPCustomSection::AdjustClientRect(RECT& rect) {
    TXPNonFlickingControl::AdjustClientRect(rect);
    if (FShowBorder) InflateRect(&rect, -1, -1);
}

void TXPCustomSection::Resize() {
    TXPNonFlickingControl::Resize();
    Invalidate();
}

void TXPCustomSection::VisibleChanged() {
    // The splitter follows its section first; the layout after it then decides again which
    // splitters show, since the last shown section has none.
    if (FSplitter) FSplitter->SetVisible(Visible());
    if (TXPCustomSectionsPanel* panel = Panel()) panel->UpdateLayout();
}

void TXPCustomSection::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_VISIBLECHANGED:
            TXPNonFlickingControl::Dispatch(message);
            VisibleChanged();
            return;
        case WM_ERASEBKGND: {
            // The inherited erase fills the background, so the frame has to be drawn after it.
            TXPNonFlickingControl::Dispatch(message);
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            if (FShowBorder) {
                RECT r{0, 0, ClientWidth(), ClientHeight()};
                HBRUSH brush = CreateSolidBrush(ColorToRGB(FBorderColor));
                FrameRect(dc, &r, brush);
                DeleteObject(brush);
            } else if (Designing(*this)) {
                FrameDesignPattern(dc, ClientWidth(), ClientHeight());
            }
            return;
        }
        default: TXPNonFlickingControl::Dispatch(message);
    }
}

// Limits the wanted position and leaves the acceptance as it is. Upwards the section may shrink to
// its MinSize, or not at all if it is not resizeable. Downwards the sections below must keep
// enough room.
void TXPCustomSection::SplitterCanResize(TObject*, int& newPos, bool&) {
    TXPCustomSectionsPanel* panel = Panel();
    const int top = FSplitter->Top();
    if (newPos == top || !panel) return;
    if (newPos < top) {
        newPos = std::max(newPos, FTop + (FResizeable ? FMinSize : FHeight));
        return;
    }
    const std::vector<TXPCustomSection*> shown = panel->ShownSections();
    TXPCustomSection* lastResizeable = nullptr;
    for (TXPCustomSection* s : shown)
        if (s->Resizeable()) lastResizeable = s;
    int below = 0, count = 0;
    for (TXPCustomSection* s : shown) {
        if (s->Top() <= top) continue;
        ++count;
        // What a section below must keep: its minimum if it can give way, otherwise its present
        // height. In xrmStandard only the last resizeable section gives way.
        const bool keepsHeight =
            !s->Resizeable() || (panel->ResizeMode() == xrmStandard && s != lastResizeable);
        below += keepsHeight ? s->Height() : s->MinSize();
    }
    if (count > 0) below += (count - 1) * FSplitter->Height();
    // With a client height of 400, a bottom margin of 4, splitters of 5 and two sections below
    // that can shrink to 50 each, below is 50 + 50 + 5 = 105 and the lowest position is 400 - 4 -
    // 5 - 105 = 286.
    newPos = std::min(newPos, panel->ClientHeight() - panel->GetBottomMargin() - panel->SplitterWidth() - below);
}

void TXPCustomSection::SplitterMoved(TObject*) {
    TXPCustomSectionsPanel* panel = Panel();
    if (!panel) return;
    // Marks the section for the coming pass, where CalcSectionSizes takes its height from the
    // split position; UpdateLayout clears the mark at its end. The weights are recalculated first,
    // while tops and heights are still those from before the move.
    panel->FSizingSection = this;
    panel->RecalcCoefficients(FSplitter);
    panel->UpdateLayout();
}

// ---- TXPCustomSectionsPanel ----

namespace {
void SectionsPanelProperties(TPropertyList& l) {
    using T = TXPCustomSectionsPanel;
    l.Bool<T>("ExtendedResize", &T::ExtendedResize, &T::SetExtendedResize);
    l.Int<T>("Margin", &T::Margin, &T::SetMargin);
    l.Str<T>("RegistryKey", &T::RegistryKey, &T::SetRegistryKey);
    l.Enum<T, TXPResizeMode>("ResizeMode", {"xrmStandard", "xrmAdjacent", "xrmProportional"}, &T::ResizeMode,
                             &T::SetResizeMode);
    l.Enum<T, TResizeStyle>("ResizeStyle", ResizeStyleNames, &T::ResizeStyle, &T::SetResizeStyle);
    l.Bool<T>("SaveInRegistry", &T::SaveInRegistry, &T::SetSaveInRegistry);
    l.Int<T>("SplitterWidth", &T::SplitterWidth, &T::SetSplitterWidth);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
}
}  // namespace

const TClassInfo TXPCustomSectionsPanel::Class = ClassInfoOf<TXPCustomSectionsPanel>(
    "TXPCustomSectionsPanel", &TXPNonFlickingControl::Class, SectionsPanelProperties);
const TClassInfo TXPSectionsPanel::Class =
    ClassInfoOf<TXPSectionsPanel>("TXPSectionsPanel", &TXPCustomSectionsPanel::Class);

TXPCustomSectionsPanel::TXPCustomSectionsPanel(TComponent* owner) : TXPNonFlickingControl(owner) {
    FControlStyle.Include(csAcceptsControls);
    SetBounds(FLeft, FTop, 185, 185);
    SetParentColor(true);
    SetParentFont(true);
    SetTabStop(false);
    if (owner) FOwnerClassName = owner->ClassName();
}

// Sections and their splitters are the only children allowed, since the layout gives no place to
// anything else.
void TXPCustomSectionsPanel::ValidateInsert(TComponent* component) {
    if (!component || dynamic_cast<TXPCustomSection*>(component) || dynamic_cast<TXPSectionSplitter*>(component))
        return;
    throw EInvalidOperation(component->ClassName() + " can't be inserted into " + ClassName() + ".");
}

void TXPCustomSectionsPanel::CreateParams(TCreateParams& params) {
    TXPNonFlickingControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    // Drops the class styles that make Windows redraw the whole window on a size change; Resize
    // invalidates the panel itself.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TXPCustomSectionsPanel::CreateWnd() {
    TXPNonFlickingControl::CreateWnd();
    // UpdateLayout does nothing without a window handle, so requests made earlier are made good
    // here.
    UpdateLayout();
}

const TClassInfo& TXPCustomSectionsPanel::GetSectionClass() { return TXPSection::Class; }

bool TXPCustomSectionsPanel::IsSectionShown(TXPCustomSection* section) {
    // At design time a hidden section still takes its place, so that it can be selected and
    // edited.
    return section->Visible() || section->ComponentState().Contains(csDesigning);
}

int TXPCustomSectionsPanel::GetLeftMargin() { return FMargin; }
int TXPCustomSectionsPanel::GetTopMargin() { return FMargin; }
int TXPCustomSectionsPanel::GetRightMargin() { return FMargin; }
int TXPCustomSectionsPanel::GetBottomMargin() { return FMargin; }

void TXPCustomSectionsPanel::SetMargin(int value) {
    FMargin = std::max(0, value);
    UpdateLayout();
}

void TXPCustomSectionsPanel::SetSplitterWidth(int value) {
    FSplitterWidth = std::max(0, value);
    UpdateLayout();
}

void TXPCustomSectionsPanel::SetResizeStyle(TResizeStyle value) {
    FResizeStyle = value;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* section = dynamic_cast<TXPCustomSection*>(Controls(i))) section->Splitter().SetResizeStyle(value);
}

void TXPCustomSectionsPanel::SetResizeMode(TXPResizeMode value) {
    FResizeMode = value;
    // The mode is already stored at this point, because NormalizeCoefficients acts in proportional
    // mode alone.
    if (value == xrmProportional) InitCoefficients();
}

std::vector<TXPCustomSection*> TXPCustomSectionsPanel::ShownSections() {
    std::vector<TXPCustomSection*> shown;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* section = dynamic_cast<TXPCustomSection*>(Controls(i)))
            if (IsSectionShown(section)) shown.push_back(section);
    return shown;
}

// The height left for the sections after margins and the splitters between them. A client height
// of 400, margins of 4 and three sections with splitters of 5 give 400 - 8 - 10 = 382. It can be
// negative in a very small panel.
int TXPCustomSectionsPanel::AvailableHeight(int shownCount) {
    return ClientHeight() - GetTopMargin() - GetBottomMargin() - std::max(0, shownCount - 1) * FSplitterWidth;
}

void TXPCustomSectionsPanel::EndUpdate() {
    // An EndUpdate too many does not push the count below zero, but still arranges.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0) RenormalizeAndArrange();
}

// Takes the present heights as weights, for hidden sections too. In proportional mode heights of
// 100 and 300 become 0.25 and 0.75; in the other modes they stay pixel values, which serve as well
// because CalcSectionSizes divides by the sum.
void TXPCustomSectionsPanel::InitCoefficients() {
    TCoefList weights;
    std::vector<TXPCustomSection*> sections;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* section = dynamic_cast<TXPCustomSection*>(Controls(i))) {
            sections.push_back(section);
            weights.push_back(section->Height());
        }
    NormalizeCoefficients(weights);
    for (size_t i = 0; i < sections.size(); ++i) sections[i]->SetSizeCoef(weights[i]);
}

void TXPCustomSectionsPanel::NormalizeCoefficients(TCoefList& weights) {
    if (FUpdateCount > 0 || FArranging || FResizeMode != xrmProportional) return;
    double sum = 0;
    for (double w : weights) sum += Weight(w);
    // A zero sum cannot be divided by, and a sum of one needs no scaling.
    if (sum == 0 || sum == 1) return;
    for (double& w : weights) w = Weight(w) / sum;
}

void TXPCustomSectionsPanel::RenormalizeAndArrange() {
    // While loading, not all sections need be there yet; Loaded sets the weights and arranges once
    // at the end.
    if (Loading(*this) || FComponentState.Contains(csDestroying)) return;
    TCoefList weights;
    std::vector<TXPCustomSection*> sections;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* section = dynamic_cast<TXPCustomSection*>(Controls(i))) {
            sections.push_back(section);
            weights.push_back(section->SizeCoef());
        }
    NormalizeCoefficients(weights);
    for (size_t i = 0; i < sections.size(); ++i) sections[i]->SetSizeCoef(weights[i]);
    UpdateLayout();
}

void TXPCustomSectionsPanel::Loaded() {
    TXPNonFlickingControl::Loaded();
    if (Owner()) FOwnerClassName = Owner()->ClassName();
    // The loaded heights give the first weights, so there is something to lay out from even when
    // no saved layout is restored. The registry is consulted only with SaveInRegistry set.
    InitCoefficients();
    if (!(FSaveInRegistry && LoadSectionsLayout())) UpdateLayout();
}

void TXPCustomSectionsPanel::Dispatch(TMessage& message) {
    TXPNonFlickingControl::Dispatch(message);
    if (message.Msg == WM_ERASEBKGND && Designing(*this))
        FrameDesignPattern(reinterpret_cast<HDC>(message.WParam), ClientWidth(), ClientHeight());
}

void TXPCustomSectionsPanel::Resize() {
    TXPNonFlickingControl::Resize();
    UpdateLayout();
    Invalidate();
}

void TXPCustomSectionsPanel::UpdateLayout() {
    if (FUpdateCount > 0 || FArranging || !HandleAllocated() || FComponentState.Contains(csDestroying)) return;
    // From here on section bounds change without touching weights, and nested calls of
    // UpdateLayout return at once.
    FArranging = true;
    std::vector<TXPCustomSection*> sections;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* section = dynamic_cast<TXPCustomSection*>(Controls(i))) {
            sections.push_back(section);
            // Each DisableAlign needs its EnableAlign, so the list made here is used again on both
            // ways out, normal and by exception.
            section->DisableAlign();
        }
    DisableAlign();
    try {
        const std::vector<TXPCustomSection*> shown = ShownSections();
        TSizeList sizes;
        CalcSectionSizes(sizes, shown);
        if (!shown.empty()) {
            ApplySectionSizes(sizes, shown);
            FLaidOut = true;
        }
    } catch (...) {
        FSizingSection = nullptr;
        EnableAlign();
        for (TXPCustomSection* s : sections) s->EnableAlign();
        FArranging = false;
        throw;
    }
    FSizingSection = nullptr;
    EnableAlign();
    for (TXPCustomSection* s : sections) {
        s->EnableAlign();
        s->Invalidate();
    }
    // Cleared last: size changes raised while alignment is switched on again must still find the
    // pass running.
    FArranging = false;
}

// Finds the heights of the shown sections. During the work the sign of an entry carries its state:
// zero is still undecided, a positive value is settled, a negative one is a section held at its
// minimum. The last loop removes the signs.
void TXPCustomSectionsPanel::CalcSectionSizes(TSizeList& sizes, const std::vector<TXPCustomSection*>& shown) {
    const int n = int(shown.size());
    sizes.assign(size_t(n), 0);
    if (n == 0) return;
    const int avail = AvailableHeight(n);
    double sumCoef = 0;
    for (TXPCustomSection* s : shown) sumCoef += Weight(s->SizeCoef());
    // During a drag the sections above keep their heights and the dragged one reaches to its split
    // position; just the sections below are shared out anew.
    const auto sizing = std::find(shown.begin(), shown.end(), FSizingSection);
    if (sizing != shown.end()) {
        const int at = int(sizing - shown.begin());
        for (int k = 0; k < at; ++k) sizes[size_t(k)] = shown[size_t(k)]->Height();
        sizes[size_t(at)] = FSizingSection->Splitter().SplitPos() - FSizingSection->Top();
    }
    double freeCoef = 0;
    for (int k = 0; k < n; ++k) {
        if (sizes[size_t(k)] != 0) continue;
        TXPCustomSection* s = shown[size_t(k)];
        // A section that is not resizeable keeps its height. So do all undecided ones when there
        // are no weights, which would otherwise mean a division by zero.
        if (!s->Resizeable() || std::abs(sumCoef) <= 1e-6) {
            sizes[size_t(k)] = s->Height();
            continue;
        }
        // First pass: whoever would get no more than its minimum is held there and leaves the
        // sharing. With 400 available, minimums of 50 and weights 0.1, 0.3 and 0.6, the first
        // would get 40 and is held at 50; the others stay free with a freeCoef of 0.9.
        const int candidate = Round(avail * Weight(s->SizeCoef()) / sumCoef);
        if (candidate > s->MinSize())
            freeCoef += Weight(s->SizeCoef());
        else
            sizes[size_t(k)] = -s->MinSize();
    }
    // Second pass: the free sections share what the settled ones leave. In the example 350 remain,
    // giving 350 * 0.3 / 0.9 = 117 and 350 * 0.6 / 0.9 = 233.
    int remaining = avail;
    for (int size : sizes) remaining -= std::abs(size);
    int lastFree = -1;
    for (int k = 0; k < n && freeCoef > 1e-6; ++k) {
        if (sizes[size_t(k)] != 0) continue;
        sizes[size_t(k)] = Round(remaining * Weight(shown[size_t(k)]->SizeCoef()) / freeCoef);
        lastFree = k;
    }
    // The last free section takes the exact rest, so rounding leaves no gap: three equal shares of
    // 100 become 33, 33 and 34.
    if (lastFree >= 0) {
        int others = 0;
        for (int k = 0; k < n; ++k)
            if (k != lastFree) others += std::abs(sizes[size_t(k)]);
        sizes[size_t(lastFree)] = avail - others;
    }
    int total = 0;
    for (int size : sizes) total += std::abs(size);
    // Height is left over when no section was free to take it; the held ones then grow in
    // proportion to their weights. With 400 available, one section staying at 250 and two of
    // weight 0.1 held at 50, extra is 400 - 350 + 100 = 150 and each gets 75.
    if (total < avail && avail > 0) {
        int held = 0;
        double heldCoef = 0;
        for (int k = 0; k < n; ++k)
            if (sizes[size_t(k)] < 0) {
                held += -sizes[size_t(k)];
                heldCoef += Weight(shown[size_t(k)]->SizeCoef());
            }
        const int extra = avail - total + held;
        if (heldCoef > 1e-6)
            for (int k = 0; k < n; ++k) {
                if (sizes[size_t(k)] >= 0) continue;
                TXPCustomSection* s = shown[size_t(k)];
                const double coef = Weight(s->SizeCoef());
                sizes[size_t(k)] = -Round(extra * coef / heldCoef);
                // The new height is also written back as a weight, here 0.5 * 150 / 400 = 0.1875,
                // which is 75 of 400. This method thus changes sections as well as sizes.
                s->SetSizeCoef(coef / heldCoef * (double(extra) / avail));
            }
    }
    for (int& size : sizes) size = std::abs(size);
}

// Places sections and splitters from the top margin down. The list must not be empty, because the
// splitter of its last entry is hidden at the end: there is nothing below it to resize.
void TXPCustomSectionsPanel::ApplySectionSizes(const TSizeList& sizes, const std::vector<TXPCustomSection*>& shown) {
    HDWP batch = BeginDeferWindowPos(GetSectionCount(this));
    const int x = GetLeftMargin();
    const int width = std::max(0, ClientWidth() - x - GetRightMargin());
    int y = GetTopMargin();
    for (size_t i = 0; i < shown.size(); ++i) {
        TXPCustomSection* s = shown[i];
        // The minimum wins over the calculated size, so in a panel that is too small the lower
        // sections run past the bottom edge.
        const int size = std::max(sizes[i], s->MinSize());
        // The section windows move together in one batch to avoid redrawing step by step. Each
        // call may return a different batch handle, so the result must be kept for the next one.
        batch = DeferWindowPos(batch, s->Handle(), nullptr, x, y, width, size, SWP_NOZORDER | SWP_NOACTIVATE);
        y += size;
        s->Splitter().SetVisible(true);
        s->Splitter().SetBounds(x, y, width, FSplitterWidth);
        y += FSplitterWidth;
        s->SetTabOrder(int(i));
    }
    shown.back()->Splitter().SetVisible(false);
    EndDeferWindowPos(batch);
}

// Turns the split position of a dragged splitter into new weights for the shown sections, in the
// way of the resize mode. A splitter that belongs to none of them changes nothing. Outside
// proportional mode the weights are plain pixel heights.
void TXPCustomSectionsPanel::RecalcCoefficients(TXPSectionSplitter* splitter) {
    const std::vector<TXPCustomSection*> shown = ShownSections();
    const int n = int(shown.size());
    int i = 0;
    while (i < n && &shown[size_t(i)]->Splitter() != splitter) ++i;
    if (i == n) return;
    TCoefList weights(size_t(n), 0);
    if (FResizeMode == xrmStandard) {
        RecalcStandard(shown, i, splitter, weights);
    } else if (FResizeMode == xrmProportional) {
        RecalcProportional(shown, i, splitter, weights);
    } else {
        // The neighbours below give way in turn; each step starts from the heights at mouse-down.
        int delta = splitter->SplitPos() - splitter->OldTop();
        for (int k = 0; k < i; ++k) weights[size_t(k)] = shown[size_t(k)]->SavedHeight();
        weights[size_t(i)] = shown[size_t(i)]->SavedHeight() + delta;
        // With saved heights 100, 80, 120 and 200, minimums of 50 and the first splitter moved
        // down by 50, the first becomes 150. The second could only be 30, so it stops at 50 and 20
        // remain to be taken; the third becomes 100 and the last keeps 200. The sum stays 500. On
        // a move up delta is negative, and the next section takes all of it.
        int k = i + 1;
        for (; k < n; ++k) {
            TXPCustomSection* s = shown[size_t(k)];
            const double weight = double(s->SavedHeight()) - delta;
            if (weight >= s->MinSize()) {
                weights[size_t(k)] = weight;
                ++k;
                break;
            }
            weights[size_t(k)] = s->MinSize();
            // The part still to be taken from the sections further down.
            delta = s->MinSize() - Round(double(s->SavedHeight()) - delta);
        }
        for (; k < n; ++k) weights[size_t(k)] = shown[size_t(k)]->SavedHeight();
    }
    NormalizeCoefficients(weights);
    for (int j = 0; j < n; ++j) shown[size_t(j)]->SetSizeCoef(weights[size_t(j)]);
}

// Works out where the splitters would stand if the drag ended now, and stores this in their split
// positions without moving a section.
void TXPCustomSectionsPanel::PreviewLayout(TXPSectionSplitter* splitter) {
    auto* sizing = dynamic_cast<TXPCustomSection*>(splitter->Owner());
    if (!sizing) return;
    FSizingSection = sizing;
    // Tells RecalcStandard not to resize the next section for a mere preview.
    FPreviewing = true;
    try {
        // Proportional weights are calculated from the weights before them, so repeating this at
        // each mouse move would add up; CalcSectionSizes gets by with their old proportions. The
        // other modes start from heights, which a preview leaves alone.
        if (FResizeMode != xrmProportional) RecalcCoefficients(splitter);
        const std::vector<TXPCustomSection*> shown = ShownSections();
        TSizeList sizes;
        CalcSectionSizes(sizes, shown);
        int y = GetTopMargin();
        for (size_t i = 0; i < shown.size(); ++i) {
            const int size = std::max(sizes[i], shown[i]->MinSize());
            shown[i]->Splitter().SetSplitPos(y + size);
            y += size + FSplitterWidth;
        }
    } catch (...) {
        FPreviewing = false;
        FSizingSection = nullptr;
        throw;
    }
    FPreviewing = false;
    FSizingSection = nullptr;
}

void TXPCustomSectionsPanel::RecalcStandard(const std::vector<TXPCustomSection*>& shown, int i,
                                            TXPSectionSplitter* splitter, TCoefList& weights) {
    // The last resizeable section absorbs the change; every other keeps its height.
    const int n = int(shown.size());
    int last = -1;
    for (int k = 0; k < n; ++k)
        if (shown[size_t(k)]->Resizeable()) last = k;
    // Measured from the splitter's present top to go with the present heights, whereas the
    // xrmAdjacent mode pairs OldTop with the saved heights.
    const int delta = splitter->SplitPos() - splitter->Top();
    for (int k = 0; k < n; ++k) weights[size_t(k)] = shown[size_t(k)]->Height();
    weights[size_t(i)] = shown[size_t(i)]->Height() + delta;
    if (last > i) {
        double others = 0;
        for (int k = 0; k < n; ++k)
            if (k != last) others += weights[size_t(k)];
        // With 400 available, heights 100, 120 and 180 and a move of 30, the weights become 130,
        // 120 and 400 - 250 = 150.
        weights[size_t(last)] = AvailableHeight(n) - Round(others);
        return;
    }
    // The splitter of the last resizeable section (or of one below it) has nothing resizeable
    // below it to give way; the next section takes the change, so the splitter follows the mouse.
    // Sections that are not resizeable keep their height in a layout pass, so it is set here.
    if (i + 1 >= n || delta == 0) return;
    TXPCustomSection* next = shown[size_t(i + 1)];
    const int height = std::max(0, next->Height() - delta);
    weights[size_t(i + 1)] = height;
    if (FPreviewing) return;
    // Keeps the section's SetBounds from changing weights and starting a layout in the middle of
    // this calculation. The flag is reset on an exception too, or no later layout would run.
    FArranging = true;
    try {
        next->SetBounds(next->Left(), next->Top() + delta, next->Width(), height);
    } catch (...) {
        FArranging = false;
        throw;
    }
    FArranging = false;
}

void TXPCustomSectionsPanel::RecalcProportional(const std::vector<TXPCustomSection*>& shown, int i,
                                                TXPSectionSplitter* splitter, TCoefList& weights) {
    // The sections above keep their weights, so their splitters stay; the moved section's share is
    // its new height, and the sections below share what is left in their old proportions.
    const int n = int(shown.size());
    const int avail = AvailableHeight(n);
    double total = 0, above = 0, below = 0;
    for (int k = 0; k < n; ++k) {
        const double w = Weight(shown[size_t(k)]->SizeCoef());
        weights[size_t(k)] = w;
        total += w;
        if (k < i) above += w;
        if (k > i) below += w;
    }
    if (avail <= 0 || total <= 0) return;
    // Scaling by total keeps the result right for weights that do not add up to one. With 400
    // available, weights 0.25, 0.25 and 0.5 and the first section drawn out to 200, moved is 0.5;
    // the other two share the remaining 0.5 and become about 0.167 and 0.333.
    const double moved = double(splitter->SplitPos() - shown[size_t(i)]->Top()) / avail * total;
    weights[size_t(i)] = moved;
    // A section moved over the whole remaining height leaves zero for those below, not a negative
    // share.
    const double left = std::max(0.0, total - above - moved);
    if (below > 0)
        for (int k = i + 1; k < n; ++k) weights[size_t(k)] *= left / below;
}
