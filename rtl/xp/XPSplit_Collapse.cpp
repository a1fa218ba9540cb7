// The collapsible sections: the arrow buttons, the collapsed state and the panel that keeps room
// for the buttons at its edges and groups neighbouring hidden sections under one button.
#include "rtl/xp/XPSplit.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/AnimateWindow.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

// ---- TXPCollapseProperties ----

namespace {
void CollapsePropertiesProperties(TPropertyList& l) {
    using T = TXPCollapseProperties;
    l.Enum<T, TXPAnimationKind>("AnimationKind", {"xakNone", "xakFocusRects", "xakFading", "xakSliding"},
                                &T::AnimationKind, &T::SetAnimationKind);
    l.Int<T>("Steps", &T::Steps, &T::SetSteps);
    l.Int<T>("Interval", &T::Interval, &T::SetInterval);
}
}  // namespace

const TClassInfo TXPCollapseProperties::Class =
    ClassInfoOf<TXPCollapseProperties>("TXPCollapseProperties", &TPersistent::Class, CollapsePropertiesProperties);

// The fields are copied straight across without the setters. A source of another type, or null,
// goes to the inherited Assign, since the cast then gives null.
void TXPCollapseProperties::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TXPCollapseProperties*>(source)) {
        FAnimationKind = other->FAnimationKind;
        FSteps = other->FSteps;
        FInterval = other->FInterval;
        return;
    }
    TPersistent::Assign(source);
}

// ---- The arrow buttons ----

const TClassInfo TXPArrowButton::Class = ClassInfoOf<TXPArrowButton>("TXPArrowButton", &TXPTransButton::Class);
const TClassInfo TXPCollapseButton::Class =
    ClassInfoOf<TXPCollapseButton>("TXPCollapseButton", &TXPArrowButton::Class);
const TClassInfo TXPExpandButton::Class = ClassInfoOf<TXPExpandButton>("TXPExpandButton", &TXPArrowButton::Class);
const TClassInfo TXPExpandPopupMenu::Class =
    ClassInfoOf<TXPExpandPopupMenu>("TXPExpandPopupMenu", &TPopupMenu::Class);

// An arrow button starts hidden. UpdateCollapseButtons of the panel decides later whether it
// shows, because that depends on the state of the neighbouring sections as well as on its own.
TXPArrowButton::TXPArrowButton(TXPCustomCollapseSection* section, const std::string& resourceName)
    : TXPTransButton(section, false, resourceName), FSection(section) {
    FControlStyle.Include(csNoDesignVisible);
    SetShowHint(true);
    SetVisible(false);
}

// The control takes half the picture's width and its full height, so a bitmap of 22 by 11 gives a
// button of 11 by 11. If the resource is not found, the picture loaded before stays and the bounds
// are worked out from that one. The size may change here, so whoever places the button must do so
// after this call.
void TXPArrowButton::LoadGlyph(const std::string& resourceName) {
    if (HMODULE module = FindResourceModule(resourceName, RT_BITMAP)) Picture().LoadFromResourceName(module, resourceName);
    SetBounds(FLeft, FTop, Picture().Width() / 2, Picture().Height());
    Invalidate();
}

// The text is put together from the button's section list: one section is named by its caption,
// several get a general text, and an empty list gives an empty hint. The panel's handler comes
// last and receives the finished text by reference, so it can replace any of these, including the
// empty one.
std::string TXPArrowButton::BuildHint() {
    std::vector<TXPCustomSection*> list;
    GetSections(list);
    std::string hint;
    if (!list.empty()) {
        if (!IsExpandButton())
            hint = "Hide " + list.front()->Caption();
        else if (list.size() == 1)
            hint = "Show " + list.front()->Caption();
        else
            hint = "Show hidden sections";
    }
    if (auto* panel = dynamic_cast<TXPCustomCollapseSectionsPanel*>(FParent))
        if (panel->OnGetButtonHint) panel->OnGetButtonHint(panel, list, IsExpandButton(), hint);
    return hint;
}

// The hint is built at the moment it is about to show, so it follows later changes of captions and
// grouping without anybody storing it. Result 0 tells the sender that the hint may appear. The
// message ends here and does not reach the inherited handler.
void TXPArrowButton::Dispatch(TMessage& message) {
    if (message.Msg == CM_HINTSHOW && message.LParam) {
        reinterpret_cast<THintInfo*>(message.LParam)->HintStr = BuildHint();
        message.Result = 0;
        return;
    }
    TXPTransButton::Dispatch(message);
}

TXPCollapseButton::TXPCollapseButton(TXPCustomCollapseSection* section)
    : TXPArrowButton(section, "XPCOLLAPSESECTION") {}

void TXPCollapseButton::GetSections(std::vector<TXPCustomSection*>& list) { list.assign(1, FSection); }

TXPExpandButton::TXPExpandButton(TXPCustomCollapseSection* section) : TXPArrowButton(section, "XPEXPANDSECTION") {}

// LoadGlyph resizes the button to the new picture, so UpdateCollapseButtons calls this before
// PlaceExpandButton, which reads the button's height. An unchanged value returns early and saves
// loading the bitmap on each layout pass.
void TXPExpandButton::SetMultiple(bool value) {
    if (FMultiple == value) return;
    FMultiple = value;
    LoadGlyph(value ? "XPEXPANDSECTIONS" : "XPEXPANDSECTION");
}

// ---- TXPCustomCollapseSection ----

namespace {
void CollapseSectionProperties(TPropertyList& l) {
    using T = TXPCustomCollapseSection;
    l.Bool<T>("Collapsed", &T::Collapsed, &T::SetCollapsed);
    l.Bool<T>("Collapsible", &T::Collapsible, &T::SetCollapsible);
    l.Event("OnCollapse", &T::OnCollapse);
    l.Event("OnCollapsing", &T::OnCollapsing);
    l.Event("OnExpand", &T::OnExpand);
    l.Event("OnExpanding", &T::OnExpanding);
}
}  // namespace

const TClassInfo TXPCustomCollapseSection::Class = ClassInfoOf<TXPCustomCollapseSection>(
    "TXPCustomCollapseSection", &TXPCustomSection::Class, CollapseSectionProperties);
const TClassInfo TXPCollapseSection::Class =
    ClassInfoOf<TXPCollapseSection>("TXPCollapseSection", &TXPCustomCollapseSection::Class);

// Both buttons exist for the section's whole life, whatever its state, and the panel merely shows
// or hides them. The free notifications let Notification clear the two pointers if a button is
// destroyed before the section, which is why the other methods test them for null.
TXPCustomCollapseSection::TXPCustomCollapseSection(TComponent* owner) : TXPCustomSection(owner) {
    FCollapseButton = new TXPCollapseButton(this);
    FCollapseButton->FreeNotification(this);
    FCollapseButton->OnClick = [this](TObject* sender) { CollapseButtonClick(sender); };
    FExpandButton = new TXPExpandButton(this);
    FExpandButton->FreeNotification(this);
    FExpandButton->OnClick = [this](TObject* sender) { ExpandButtonClick(sender); };
}

// The buttons sit in the section's parent, not in the section itself, so they are taken out of
// that window before the section goes.
TXPCustomCollapseSection::~TXPCustomCollapseSection() {
    if (FCollapseButton) FCollapseButton->SetParent(nullptr);
    if (FExpandButton) FExpandButton->SetParent(nullptr);
}

TXPCustomCollapseSectionsPanel* TXPCustomCollapseSection::CollapsePanel() const {
    return dynamic_cast<TXPCustomCollapseSectionsPanel*>(FParent);
}

// Clearing the pointer keeps the destructor, SetParent and the panel's button pass from touching a
// button that is already gone.
void TXPCustomCollapseSection::Notification(TComponent* component, TOperation operation) {
    TXPCustomSection::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FCollapseButton) FCollapseButton = nullptr;
    if (component == FExpandButton) FExpandButton = nullptr;
}

// The buttons become siblings of the section. The expand button has to stay visible while the
// section's own window is hidden, which a child of the section could not do.
void TXPCustomCollapseSection::SetParent(TWinControl* parent) {
    TXPCustomSection::SetParent(parent);
    if (FCollapseButton) FCollapseButton->SetParent(parent);
    if (FExpandButton) FExpandButton->SetParent(parent);
}

// The guarded way to change the state; a refused request is dropped without an error. Collapsing
// is refused when the section is not collapsible, or when CanCollapseMore says it is the last one
// open. With two sections, one of them collapsed, ShownSections has one entry, so the other stays
// open unless CanCloseAll is set. Expanding is not subject to the second test.
void TXPCustomCollapseSection::SetCollapsed(bool value) {
    if (!FCollapsible) return;
    if (value && CollapsePanel() && !CollapsePanel()->CanCollapseMore()) return;
    SetCollapsedState(value);
}

// Turning the flag off also opens the section, so a section that cannot be collapsed does not stay
// hidden without a button to bring it back.
void TXPCustomCollapseSection::SetCollapsible(bool value) {
    if (FCollapsible == value) return;
    FCollapsible = value;
    // SetCollapsed would return at once here, because FCollapsible is already false, so the
    // unguarded SetCollapsedState is called.
    if (!value) SetCollapsedState(false);
    // Needed even when the collapsed state did not change: the margins and the visibility of the
    // buttons depend on FCollapsible too.
    if (TXPCustomSectionsPanel* panel = Panel()) panel->UpdateLayout();
}

// FUserToggle marks the change as the user's for the length of this one call, and
// SetCollapsedState reads it to decide on the animation. It is cleared on an exception too, or the
// next change made in code would animate as well.
void TXPCustomCollapseSection::ToggleByUser(bool value) {
    FUserToggle = true;
    try {
        SetCollapsed(value);
    } catch (...) {
        FUserToggle = false;
        throw;
    }
    FUserToggle = false;
}

// The order matters. The field is set first, so the handlers of the opening event already read the
// new state. The animation runs next, while the section and the buttons still stand where the last
// layout put them. Then the window is shown or hidden, the panel shares out its room again, and
// the closing event is raised when all of that is done.
void TXPCustomCollapseSection::SetCollapsedState(bool value) {
    if (FCollapsed == value) return;
    FCollapsed = value;
    if (value)
        DoCollapsing();
    else
        DoExpanding();
    // Only a click on a button or the menu animates; changes made in code never do.
    if (FUserToggle) Animate(value);
    // Runs the CM_SHOWINGCHANGED case of Dispatch, which shows or hides the window and the
    // splitter from FCollapsed. Without a handle there is no window to switch yet.
    if (HandleAllocated()) Perform(CM_SHOWINGCHANGED);
    if (TXPCustomSectionsPanel* panel = Panel()) panel->UpdateLayout();
    if (value)
        DoCollapse();
    else
        DoExpand();
}

namespace {
// BoundsRect is relative to the parent's client area, so the parent's client origin on screen is
// added. A control at 10,20 in a parent whose client area starts at 100,200 comes out at 110,220.
// Without a parent the rectangle is returned as it is.
RECT ScreenRectOf(TControl* control) {
    RECT r = control->BoundsRect();
    if (TWinControl* parent = control->Parent()) {
        const POINT origin = parent->ClientToScreen(POINT{0, 0});
        OffsetRect(&r, origin.x, origin.y);
    }
    return r;
}
}  // namespace

// Moves between the section's rectangle and that of a button, both in screen coordinates. It is
// skipped without a collapse panel, without a window handle, or when the kind is xakNone.
void TXPCustomCollapseSection::Animate(bool collapsing) {
    TXPCustomCollapseSectionsPanel* panel = CollapsePanel();
    if (!panel || !HandleAllocated()) return;
    const TXPCollapseProperties& properties = panel->CollapseProperties();
    if (properties.AnimationKind() == xakNone) return;
    // Collapsing goes into the section's own button; expanding comes out of the button of the
    // group that shows it: the last visible expand button from the first section up to this one.
    TXPArrowButton* button = FCollapseButton;
    if (!collapsing) {
        button = FExpandButton;
        // Say section 0 is open and 1 and 2 are hidden under the button of section 1. Expanding
        // section 2 passes 1, whose button is visible, and stops at 2, whose own button is hidden,
        // so the animation starts at the button of section 1. This relies on the buttons still
        // showing the grouping from before the change, as UpdateLayout runs after Animate.
        for (int i = 0; i < GetSectionCount(panel); ++i) {
            auto* section = dynamic_cast<TXPCustomCollapseSection*>(GetSectionByIndex(panel, i));
            if (section && section->FExpandButton && section->FExpandButton->Visible()) button = section->FExpandButton;
            if (section == this) break;
        }
    }
    if (!button) return;
    const RECT sectionRect = ScreenRectOf(this), buttonRect = ScreenRectOf(button);
    const RECT& from = collapsing ? sectionRect : buttonRect;
    const RECT& to = collapsing ? buttonRect : sectionRect;
    const int steps = properties.Steps(), interval = properties.Interval();
    switch (properties.AnimationKind()) {
        case xakFocusRects: AnimateFocusRects(from, to, steps, interval); break;
        case xakFading: AnimateFade(this, collapsing, from, to, steps, interval); break;
        case xakSliding:
            // AnimateWindow takes the duration of the whole effect in milliseconds, so the step
            // count plays no part here. A negative interval is raised to 0, since converting it to
            // DWORD would turn it into a huge duration.
            AnimateWindow(Handle(), DWORD(std::max(0, interval)),
                          collapsing ? AW_SLIDE | AW_HIDE | AW_VER_NEGATIVE | AW_HOR_POSITIVE
                                     : AW_SLIDE | AW_VER_POSITIVE | AW_HOR_NEGATIVE);
            break;
        case xakNone: break;
    }
}

void TXPCustomCollapseSection::DoCollapse() {
    if (OnCollapse) OnCollapse(this);
}
void TXPCustomCollapseSection::DoExpand() {
    if (OnExpand) OnExpand(this);
}
void TXPCustomCollapseSection::DoCollapsing() {
    if (OnCollapsing) OnCollapsing(this);
}
void TXPCustomCollapseSection::DoExpanding() {
    if (OnExpanding) OnExpanding(this);
}

void TXPCustomCollapseSection::CollapseButtonClick(TObject*) { ToggleByUser(true); }

// The button's section list was filled by the last UpdateCollapseButtons. A button that stands for
// one section opens it directly; one that stands for a group offers a menu with an entry for each
// of its sections.
void TXPCustomCollapseSection::ExpandButtonClick(TObject*) {
    if (!FExpandButton || FExpandButton->Sections.empty()) return;
    if (!FExpandButton->Multiple()) {
        if (auto* section = dynamic_cast<TXPCustomCollapseSection*>(FExpandButton->Sections.front()))
            section->ToggleByUser(false);
        return;
    }
    TXPCustomCollapseSectionsPanel* panel = CollapsePanel();
    if (!panel) return;
    TXPExpandPopupMenu& menu = panel->ExpandMenu();
    // The menu belongs to the panel and is shared by all its sections, so the entries of an
    // earlier popup have to go first.
    menu.Items()->Clear();
    for (TXPCustomSection* section : FExpandButton->Sections) {
        auto* item = new TMenuItem(&menu);
        item->SetCaption(section->Caption());
        // The tag carries the section's address. The click handler compares it with the sections
        // the panel holds at that moment and uses it as an object after a match, so a stale
        // address is not dereferenced.
        item->SetTag(reinterpret_cast<intptr_t>(section));
        // The handler captures the panel and not this section, because the chosen section is
        // looked up through the panel.
        item->OnClick = [panel](TObject* sender) {
            auto* chosen = reinterpret_cast<TXPCustomSection*>(static_cast<TMenuItem*>(sender)->Tag());
            // The section may have gone while the menu was open.
            if (GetSectionCount(panel) == 0) return;
            for (int i = 0; i < GetSectionCount(panel); ++i)
                if (GetSectionByIndex(panel, i) == chosen)
                    if (auto* section = dynamic_cast<TXPCustomCollapseSection*>(chosen)) section->ToggleByUser(false);
        };
        menu.Items()->Add(item);
    }
    POINT at{0, 0};
    GetCursorPos(&at);
    menu.Popup(at.x, at.y);
}

// A collapsible section that becomes visible is also opened. Code that restores both settings must
// therefore set the visibility first and the collapsed state second, as LoadSection of the panel
// does; the other way round the stored collapsed state would be lost.
void TXPCustomCollapseSection::VisibleChanged() {
    if (Visible() && FCollapsible) SetCollapsedState(false);
    TXPCustomSection::VisibleChanged();
}

// The button stands 2 pixels to the right of the section's client width and 2 below its top, in
// the parent's coordinates: a section at left 4 with a client width of 180 puts it at 186. The
// panel's right margin keeps that strip free. FPositioningButton stops a nested call that moving
// the button might cause.
void TXPCustomCollapseSection::UpdateButtonPosition() {
    if (FPositioningButton || !HandleAllocated() || !FCollapseButton) return;
    FPositioningButton = true;
    FCollapseButton->SetBounds(FLeft + ClientWidth() + 2, FTop + 2, FCollapseButton->Width(),
                               FCollapseButton->Height());
    FPositioningButton = false;
}

void TXPCustomCollapseSection::Loaded() {
    TXPCustomSection::Loaded();
    UpdateButtonPosition();
}

// The position needs the client width, and so a handle. Loaded may run before there is one, in
// which case its call does nothing and this one places the button.
void TXPCustomCollapseSection::CreateWnd() {
    TXPCustomSection::CreateWnd();
    UpdateButtonPosition();
}

void TXPCustomCollapseSection::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // The inherited handler is not called, because the window has to follow FCollapsed as well
        // as Showing. SetWindowPos changes nothing but the shown state: size, position, order and
        // activation are all kept.
        case CM_SHOWINGCHANGED: {
            // A collapsed section keeps Visible; only its window goes.
            const bool open = Showing() && !FCollapsed;
            if (HandleAllocated())
                SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                                 (open ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
            // A splitter is of use when another shown section follows. With A and B open and C
            // collapsed, B is the last one shown, so the splitter of A alone stays. Outside a
            // panel the section counts as the last and shows no splitter.
            bool last = true;
            if (TXPCustomSectionsPanel* panel = Panel()) {
                const auto shown = panel->ShownSections();
                last = shown.empty() || shown.back() == this;
            }
            FSplitter->SetVisible(open && !last);
            return;
        }
        // The inherited handler goes first, so the button is placed from the section's new
        // position and not from the old one.
        case WM_WINDOWPOSCHANGED:
            TXPCustomSection::Dispatch(message);
            UpdateButtonPosition();
            return;
        default: TXPCustomSection::Dispatch(message);
    }
}

// ---- TXPCustomCollapseSectionsPanel ----

namespace {
void CollapsePanelProperties(TPropertyList& l) {
    using T = TXPCustomCollapseSectionsPanel;
    l.Bool<T>("CanCloseAll", &T::CanCloseAll, &T::SetCanCloseAll);
    l.Object<T>("CollapseProperties", TXPCollapseProperties::Class, [](T& p) { return &p.CollapseProperties(); });
    l.Event("OnGetButtonHint", &T::OnGetButtonHint);
}
}  // namespace

const TClassInfo TXPCustomCollapseSectionsPanel::Class = ClassInfoOf<TXPCustomCollapseSectionsPanel>(
    "TXPCustomCollapseSectionsPanel", &TXPCustomSectionsPanel::Class, CollapsePanelProperties);
const TClassInfo TXPCollapseSectionsPanel::Class =
    ClassInfoOf<TXPCollapseSectionsPanel>("TXPCollapseSectionsPanel", &TXPCustomCollapseSectionsPanel::Class);

// The menu is owned by the panel and opens with its right edge at the pointer, since the expand
// buttons stand at the panel's right side.
TXPCustomCollapseSectionsPanel::TXPCustomCollapseSectionsPanel(TComponent* owner)
    : TXPCustomSectionsPanel(owner), FCollapseProperties(std::make_unique<TXPCollapseProperties>()) {
    FExpandMenu = new TXPExpandPopupMenu(this);
    FExpandMenu->SetAlignment(paRight);
}

// The layout has to be saved here and not left to the base destructor. By then the object counts
// as the base class, so the call to SaveSection would reach the base version and the collapsed
// states would not be written. FLayoutSaved makes the second call in the base destructor return at
// once.
TXPCustomCollapseSectionsPanel::~TXPCustomCollapseSectionsPanel() { SaveLayoutBeforeDestruction(); }

// Buttons and menu are let through before the inherited check, as they are not sections.
void TXPCustomCollapseSectionsPanel::ValidateInsert(TComponent* component) {
    if (dynamic_cast<TXPArrowButton*>(component) || dynamic_cast<TXPExpandPopupMenu*>(component)) return;
    TXPCustomSectionsPanel::ValidateInsert(component);
}

// The buttons alone are brought up to date. Sections that are already collapsed stay so, even if
// the new value would no longer allow closing the last one.
void TXPCustomCollapseSectionsPanel::SetCanCloseAll(bool value) {
    FCanCloseAll = value;
    UpdateCollapseButtons();
}

const TClassInfo& TXPCustomCollapseSectionsPanel::GetSectionClass() { return TXPCollapseSection::Class; }

// At design time every section counts as shown, so it can be selected and edited even when it is
// collapsed or not visible.
bool TXPCustomCollapseSectionsPanel::IsSectionShown(TXPCustomSection* section) {
    if (section->ComponentState().Contains(csDesigning)) return true;
    auto* collapsible = dynamic_cast<TXPCustomCollapseSection*>(section);
    return section->Visible() && !(collapsible && collapsible->Collapsed());
}

bool TXPCustomCollapseSectionsPanel::AnyCollapsible() {
    for (int i = 0; i < GetSectionCount(this); ++i)
        if (auto* s = dynamic_cast<TXPCustomCollapseSection*>(GetSectionByIndex(this, i)))
            if (s->Collapsible()) return true;
    return false;
}

// If the first section is hidden, its expand button needs room above the first open one, so the
// margin is at least 7: a margin of 4 becomes 7, one of 10 stays 10. An empty panel gives no first
// section and keeps the plain margin.
int TXPCustomCollapseSectionsPanel::GetTopMargin() {
    TXPCustomSection* first = GetSectionByIndex(this, 0);
    if (first && AnyCollapsible() && !IsSectionShown(first)) return std::max(FMargin, 7);
    return FMargin;
}

// At least 13 pixels are kept free as soon as one section can be collapsed, whether or not one is
// at the moment, so the sections keep their width when they open and close.
int TXPCustomCollapseSectionsPanel::GetRightMargin() { return AnyCollapsible() ? std::max(FMargin, 13) : FMargin; }

// If the last section is hidden, its button goes below the last open one, where a splitter's
// height plus 2 is kept free: with a splitter of 6 and a margin of 4 the result is 8.
int TXPCustomCollapseSectionsPanel::GetBottomMargin() {
    TXPCustomSection* last = GetSectionByIndex(this, GetSectionCount(this) - 1);
    if (last && !IsSectionShown(last)) return std::max(FMargin, FSplitterWidth + 2);
    return FMargin;
}

bool TXPCustomCollapseSectionsPanel::CanCollapseMore() { return FCanCloseAll || ShownSections().size() > 1; }

// The buttons are placed from the sections' positions, so the inherited layout has to run first.
void TXPCustomCollapseSectionsPanel::UpdateLayout() {
    TXPCustomSectionsPanel::UpdateLayout();
    UpdateCollapseButtons();
}

// Puts the bottom of the button on the top edge of the next shown section after index. If that
// edge is at 100, the splitter 6 high and the button 11, the button starts at 89. With none shown
// below, the edge is taken one splitter's height under the last shown section; with none shown at
// all it is the top margin.
void TXPCustomCollapseSectionsPanel::PlaceExpandButton(TXPExpandButton* button, int index) {
    const std::vector<TXPCustomSection*> shown = ShownSections();
    int y = GetTopMargin();
    bool found = false;
    for (int i = index + 1; i < GetSectionCount(this) && !found; ++i) {
        TXPCustomSection* s = GetSectionByIndex(this, i);
        if (IsSectionShown(s)) {
            y = s->Top();
            found = true;
        }
    }
    if (!found && !shown.empty()) y = shown.back()->Top() + shown.back()->Height() + FSplitterWidth;
    button->SetBounds(button->Left(), y - std::max(FSplitterWidth, button->Height()), button->Width(),
                      button->Height());
}

// One walk from top to bottom sets all the buttons. group is the section whose expand button
// currently collects its hidden neighbours, or null. With 0 open, 1 and 2 collapsed, 3 open and 4
// collapsed, section 1 gets the shared button with the list 1, 2, the button of 2 is hidden, and 4
// gets a button of its own.
void TXPCustomCollapseSectionsPanel::UpdateCollapseButtons() {
    // Nothing is done inside an update bracket, while the panel is being destroyed, without a
    // handle, or when moving a button leads back here.
    if (FUpdateCount > 0 || FUpdatingButtons || !HandleAllocated() || FComponentState.Contains(csDestroying)) return;
    DisableAlign();
    FUpdatingButtons = true;
    try {
        const bool canCollapse = CanCollapseMore();
        TXPCustomCollapseSection* group = nullptr;
        for (int i = 0; i < GetSectionCount(this); ++i) {
            auto* section = dynamic_cast<TXPCustomCollapseSection*>(GetSectionByIndex(this, i));
            if (!section) {
                group = nullptr;
                continue;
            }
            const bool shown = IsSectionShown(section);
            if (TXPCollapseButton* collapse = section->CollapseButton()) {
                collapse->SetVisible(canCollapse && shown && section->Collapsible());
                section->UpdateButtonPosition();
            }
            TXPExpandButton* expand = section->ExpandButton();
            if (!expand) continue;
            // A section hidden through Visible gets no button and so ends the group, just like an
            // open one.
            const bool expandVisible = section->Visible() && !shown && section->Collapsible();
            expand->SetVisible(expandVisible);
            if (!expandVisible) {
                group = nullptr;
            } else if (group) {
                TXPExpandButton* shared = group->ExpandButton();
                shared->SetMultiple(true);
                shared->Sections.push_back(section);
                PlaceExpandButton(shared, i);
                // The button was switched on a few lines above; within a group the first section's
                // button stands for this one.
                expand->SetVisible(false);
            } else {
                group = section;
                // Resets what an earlier pass may have left, as the button could have stood for
                // several sections before.
                expand->SetMultiple(false);
                expand->Sections.assign(1, section);
                // Two pixels into the right margin: a client width of 200 and a margin of 13 give
                // 189.
                expand->SetLeft(ClientWidth() - GetRightMargin() + 2);
                PlaceExpandButton(expand, i);
                expand->BringToFront();
            }
        }
    } catch (...) {
        // Both the flag and the alignment lock are undone before the exception goes on. Otherwise
        // later calls would return at the guard and the panel would no longer align its controls.
        FUpdatingButtons = false;
        EnableAlign();
        throw;
    }
    FUpdatingButtons = false;
    EnableAlign();
}

// ---- Registration ----

namespace {
const TClassRegistration XPSplitCollapseRegistration({&TXPSection::Class, &TXPSectionsPanel::Class, &TXPCollapseSection::Class,
                                       &TXPCollapseSectionsPanel::Class},
                                      {&TXPCustomSection::Class, &TXPCustomSectionsPanel::Class,
                                       &TXPCustomCollapseSection::Class, &TXPCustomCollapseSectionsPanel::Class,
                                       &TXPSectionSplitter::Class, &TXPCollapseProperties::Class});
}  // namespace
