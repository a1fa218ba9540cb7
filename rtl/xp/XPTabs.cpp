/*
 * Implements a page control that draws its own tab strip and shows one sheet at a time. FPages
 * holds every sheet, while FTabs holds those whose tab is showing, in the same order, so page and
 * tab numbers can differ. The selection is kept twice, as FTabIndex and FActivePage;
 * ChangeTabIndex and SetActivePage call each other until both agree. CalcLayout measures the tabs
 * once a window handle exists, and TabRect turns those sizes into positions for painting,
 * scrolling and hit testing. Changes to the tab list run in an update bracket whose end brings
 * scroller and strip up to date.
 */
#include "rtl/xp/XPTabs.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

namespace {

// Both sides are raised to upper case, so a caption of "&File" answers to f and F alike. A caption
// without a hotkey gives 0 and matches nothing.
bool AcceleratorMatches(const std::string& caption, WPARAM key) {
    const char16_t hot = GetHotkey(caption);
    return hot && std::towupper(wint_t(hot)) == std::towupper(wint_t(key));
}

// Runs a change of the tab list inside the control's update bracket.
template <class F>
auto Bracketed(TXPCustomPageControl* control, F&& f) {
    // A string list without a control is allowed, and then the change simply runs. With one,
    // EndUpdate follows on success and on an exception; a missed call would leave FUpdateCount
    // above zero, and UpdateScroller would return early from then on.
    if (control) control->BeginUpdate();
    try {
        // A void result cannot be kept in a variable, so that case gets its own branch. In the
        // other the result is held until the bracket is closed.
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            if (control) control->EndUpdate();
        } else {
            auto result = f();
            if (control) control->EndUpdate();
            return result;
        }
    } catch (...) {
        if (control) control->EndUpdate();
        throw;
    }
}

}  // namespace

// ---- TXPPageCtrlColors ----

namespace {
void ColorsProperties(TPropertyList& l) {
    using T = TXPPageCtrlColors;
    ColorProp(l.Int<T>("Color", &T::Color, &T::SetColor));
    ColorProp(l.Int<T>("FrameColor", &T::FrameColor, &T::SetFrameColor));
    ColorProp(l.Int<T>("TabFrameColor", &T::TabFrameColor, &T::SetTabFrameColor));
    ColorProp(l.Int<T>("ActiveTabColor", &T::ActiveTabColor, &T::SetActiveTabColor));
    ColorProp(l.Int<T>("InactiveTabColor", &T::InactiveTabColor, &T::SetInactiveTabColor));
    ColorProp(l.Int<T>("ActiveTextColor", &T::ActiveTextColor, &T::SetActiveTextColor));
    ColorProp(l.Int<T>("InactiveTextColor", &T::InactiveTextColor, &T::SetInactiveTextColor));
}
}  // namespace

const TClassInfo TXPPageCtrlColors::Class =
    ClassInfoOf<TXPPageCtrlColors>("TXPPageCtrlColors", &TPersistent::Class, ColorsProperties);

// Goes through the setters, so each colour that really differs also repaints the part of the
// control it affects.
void TXPPageCtrlColors::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TXPPageCtrlColors*>(source)) {
        SetColor(other->FColor);
        SetFrameColor(other->FFrameColor);
        SetTabFrameColor(other->FTabFrameColor);
        SetActiveTabColor(other->FActiveTabColor);
        SetInactiveTabColor(other->FInactiveTabColor);
        SetActiveTextColor(other->FActiveTextColor);
        SetInactiveTextColor(other->FInactiveTextColor);
        return;
    }
    TPersistent::Assign(source);
}

// The frame runs round the page area, so its colour needs the whole control repainted; for the
// others the tab strip is enough. The colour set also works without a control, and then just
// stores the value.
void TXPPageCtrlColors::Set(TColor& field, TColor value, bool frame) {
    if (field == value) return;
    field = value;
    if (!FControl) return;
    if (frame)
        FControl->Invalidate();
    else
        FControl->DrawTabs();
}

// The control's own Color and this one mirror each other. The control answers its colour change by
// calling back here, and as FColor is set before the value is passed on, that second call finds it
// equal and stops. The address test keeps a colour set that is not the control's current one from
// changing it.
void TXPPageCtrlColors::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    if (FControl && &FControl->Colors() == this) FControl->SetColor(value);
}
void TXPPageCtrlColors::SetFrameColor(TColor value) { Set(FFrameColor, value, true); }
void TXPPageCtrlColors::SetTabFrameColor(TColor value) { Set(FTabFrameColor, value, false); }
void TXPPageCtrlColors::SetActiveTabColor(TColor value) { Set(FActiveTabColor, value, false); }
void TXPPageCtrlColors::SetInactiveTabColor(TColor value) { Set(FInactiveTabColor, value, false); }
void TXPPageCtrlColors::SetActiveTextColor(TColor value) { Set(FActiveTextColor, value, false); }
void TXPPageCtrlColors::SetInactiveTextColor(TColor value) { Set(FInactiveTextColor, value, false); }

// ---- TXPTabStrings ----

int TXPTabStrings::Add(const std::string& s) {
    return Bracketed(FControl, [&] { return TStringList::Add(s); });
}
void TXPTabStrings::Clear() {
    Bracketed(FControl, [&] { TStringList::Clear(); });
}
void TXPTabStrings::Delete(int index) {
    Bracketed(FControl, [&] { TStringList::Delete(index); });
}
void TXPTabStrings::Exchange(int index1, int index2) {
    Bracketed(FControl, [&] { TStringList::Exchange(index1, index2); });
}
// The layout is measured inside the bracket. CalcLayout opens and closes a bracket of its own, but
// that one is nested, so the scroller is updated once, when the outer one ends.
void TXPTabStrings::Insert(int index, const std::string& s) {
    Bracketed(FControl, [&] {
        TStringList::Insert(index, s);
        if (FControl) FControl->CalcLayout();
    });
}
void TXPTabStrings::InsertObject(int index, const std::string& s, void* object) {
    Bracketed(FControl, [&] {
        TStringList::InsertObject(index, s, object);
        if (FControl) FControl->CalcLayout();
    });
}
void TXPTabStrings::Move(int curIndex, int newIndex) {
    Bracketed(FControl, [&] { TStringList::Move(curIndex, newIndex); });
}
// A new caption usually changes the tab's width, so the tabs are measured again.
void TXPTabStrings::Put(int index, const std::string& s) {
    Bracketed(FControl, [&] {
        TStringList::Put(index, s);
        if (FControl) FControl->CalcLayout();
    });
}
void TXPTabStrings::PutObject(int index, void* object) {
    Bracketed(FControl, [&] { TStringList::PutObject(index, object); });
}

// ---- TXPTabSheet ----

namespace {
void TabSheetProperties(TPropertyList& l) {
    using T = TXPTabSheet;
    l.Int<T>("ImageIndex", &T::ImageIndex, &T::SetImageIndex);
    l.Int<T>("PageIndex", &T::PageIndex, &T::SetPageIndex);
    l.Bool<T>("TabVisible", &T::TabVisible, &T::SetTabVisible);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
    l.Event("OnShow", &T::OnShow);
    l.Event("OnHide", &T::OnHide);
}
}  // namespace

const TClassInfo TXPTabSheet::Class =
    ClassInfoOf<TXPTabSheet>("TXPTabSheet", &TXPCustomTransparentControl::Class, TabSheetProperties);

// A sheet starts hidden and fills the client area, which AdjustClientRect of the control limits to
// the part beside the tabs. ChangeActivePage makes a sheet visible when it becomes the active one.
TXPTabSheet::TXPTabSheet(TComponent* owner) : TXPCustomTransparentControl(owner) {
    SetAlign(alClient);
    SetVisible(false);
    SetDoubleBuffered(true);
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csNoDesignVisible);
    SetTabStop(false);
    SetParentColor(true);
    FTransparent = false;
}

// The control must forget the sheet, or FPages and FActivePage would point to a destroyed object.
// If the control goes first, its destructor clears FPageControl and nothing is done here.
TXPTabSheet::~TXPTabSheet() {
    if (FPageControl) FPageControl->RemovePage(this);
}

// A sheet with an owner is accepted by a page control alone; null is allowed, so that it can be
// taken out. The test comes before the inherited call, so a refused parent leaves the sheet where
// it was.
void TXPTabSheet::SetParent(TWinControl* parent) {
    if (parent && Owner() && !dynamic_cast<TXPCustomPageControl*>(parent))
        throw EInvalidOperation(ClassName() + " can be inserted only in TXPCustomPageControl.");
    TXPCustomTransparentControl::SetParent(parent);
}

// A form being read gives the sheet its parent this way. It has to go through SetPageControl,
// because SetParent alone would put the sheet into the window without entering it in FPages.
void TXPTabSheet::SetParentComponent(TComponent* value) {
    if (auto* control = dynamic_cast<TXPCustomPageControl*>(value)) {
        SetPageControl(control);
        return;
    }
    TXPCustomTransparentControl::SetParentComponent(value);
}

void TXPTabSheet::CreateParams(TCreateParams& params) {
    TXPCustomTransparentControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

// Leaves the old control first, then changes the parent window, then joins the new control's list.
// Null takes the sheet out without a new home.
void TXPTabSheet::SetPageControl(TXPCustomPageControl* control) {
    if (FPageControl == control) return;
    if (FPageControl) FPageControl->RemovePage(this);
    SetParent(control);
    if (control) control->InsertPage(this);
}

// The search does find the sheet: InsertPage lists it before setting FPageControl, and RemovePage
// clears FPageControl before taking it off the list. Without a control the answer is -1.
int TXPTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    const auto& pages = FPageControl->FPages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TXPTabSheet::SetPageIndex(int value) {
    if (!FPageControl) return;
    auto& pages = FPageControl->FPages;
    const int old = PageIndex();
    // Numbers outside the list are drawn to its nearest end, so a large value moves the sheet to
    // the last place.
    value = std::clamp(value, 0, int(pages.size()) - 1);
    if (value == old) return;
    // The tab number has to be read before the move, as TabIndex counts along FPages. With A, B
    // and C, where B has no tab, C has tab 1; moved to the front it has tab 0, so the string moves
    // from 1 to 0.
    const int oldTab = TabIndex();
    // Taking the sheet out first makes value its final position in both directions. Moving A to 2
    // in A, B, C leaves B, C and then gives B, C, A.
    pages.erase(pages.begin() + old);
    pages.insert(pages.begin() + value, this);
    if (oldTab >= 0) FPageControl->Tabs().Move(oldTab, TabIndex());
    FPageControl->ChangeTabIndex(value);
}

// Counts the sheets with a showing tab that come before this one: if the second of three sheets
// has no tab, the third has page number 2 but tab number 1. A sheet without a tab, or without a
// control, gives -1.
int TXPTabSheet::TabIndex() const {
    if (!FTabShowing || !FPageControl) return -1;
    int index = 0;
    for (TXPTabSheet* page : FPageControl->FPages) {
        if (page == this) return index;
        if (page->FTabShowing) ++index;
    }
    return -1;
}

// FTabVisible is what was asked for; FTabShowing says whether the tab is really in the control's
// list. UpdateTabShowing brings the second in line with the first.
void TXPTabSheet::SetTabVisible(bool value) {
    if (FTabVisible == value) return;
    FTabVisible = value;
    UpdateTabShowing();
}

void TXPTabSheet::SetImageIndex(int value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    // Whether a sheet has an image decides the width of its tab, so the tabs are measured again
    // and not just redrawn.
    if (FTabShowing && FPageControl) FPageControl->ImageListChange();
}

// A tab shows when the sheet has a control and the tab is wanted. The flag is set before
// InsertTab, which needs it to work out the tab number, while DeleteTab clears it itself after
// reading that number. FPageControl is not null in the second branch, as RemovePage and the
// control's destructor clear FTabShowing along with the link.
void TXPTabSheet::UpdateTabShowing() {
    const bool showing = FPageControl && FTabVisible;
    if (showing == FTabShowing) return;
    if (showing) {
        FTabShowing = true;
        FPageControl->InsertTab(this);
    } else {
        FPageControl->DeleteTab(this);
    }
}

void TXPTabSheet::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_TEXTCHANGED:
            TXPCustomTransparentControl::Dispatch(message);
            // The inherited handler has run, so the new caption is copied to the tab list and the
            // tab measured for it.
            if (FTabShowing && FPageControl) FPageControl->UpdateTab(this);
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomTransparentControl::Dispatch(message);
            // The children's own Enabled does not change, so they are told to follow the sheet's
            // state.
            for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_ENABLEDCHANGED);
            return;
        case CM_SHOWINGCHANGED: {
            TXPCustomTransparentControl::Dispatch(message);
            // The message can arrive without a real change. FWasShowing remembers the last state,
            // so OnShow and OnHide are raised once for each change.
            if (FShowing == FWasShowing) return;
            FWasShowing = FShowing;
            // A page's own handlers never break the switch.
            try {
                if (FShowing && OnShow) OnShow(this);
                if (!FShowing && OnHide) OnHide(this);
            } catch (const std::exception& e) {
                Application()->HandleException(this, e);
            }
            return;
        }
        default: TXPCustomTransparentControl::Dispatch(message);
    }
}

// ---- TXPCustomPageControl ----

namespace {
void PageControlProperties(TPropertyList& l) {
    using T = TXPCustomPageControl;
    l.Reference<T, TXPTabSheet>("ActivePage", TXPTabSheet::Class, &T::SetActivePage);
    l.Enum<T, TBorderStyle>("BorderStyle", {"bsNone", "bsSingle"}, &T::BorderStyle, &T::SetBorderStyle);
    l.Object<T>("Colors", TXPPageCtrlColors::Class, [](T& c) { return &c.Colors(); });
    l.Reference<T, TCustomImageList>("Images", TCustomImageList::Class, &T::SetImages);
    l.Bool<T>("SmoothDraw", &T::SmoothDraw, &T::SetSmoothDraw);
    l.Enum<T, TXPTabPosition>("TabPosition", {"xtpTop", "xtpBottom"}, &T::TabPosition, &T::SetTabPosition);
    l.Bool<T>("TabsVisible", &T::TabsVisible, &T::SetTabsVisible);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
    l.Event("OnChange", &T::OnChange);
    l.Event("OnChanging", &T::OnChanging);
}
}  // namespace

const TClassInfo TXPCustomPageControl::Class =
    ClassInfoOf<TXPCustomPageControl>("TXPCustomPageControl", &TXPCustomTransparentControl::Class,
                                      PageControlProperties);
const TClassInfo TXPPageControl::Class = ClassInfoOf<TXPPageControl>("TXPPageControl", &TXPCustomPageControl::Class);

// The scroller is an inner control that stays hidden until UpdateScroller finds that the tabs do
// not fit. The colours are copied into FColor directly, so no colour message is sent while the
// control is still being built.
TXPCustomPageControl::TXPCustomPageControl(TComponent* owner)
    : TXPCustomTransparentControl(owner), FTabs(std::make_unique<TXPTabStrings>(this)),
      FColors(std::make_unique<TXPPageCtrlColors>(this)) {
    FControlStyle.Exclude(csSetCaption);
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csDisplayDragImage);
    SetDoubleBuffered(true);
    SetParentColor(false);
    FColor = FColors->Color();
    SetBounds(FLeft, FTop, 289, 193);
    SetTabStop(false);
    FTransparent = false;
    FScroller = new TXPUpDown(this);
    FScroller->SetVisible(false);
    FScroller->SetFlat(true);
    FScroller->SetKind(udkHorizontal);
    FScroller->SetParent(this);
    // With FKeepActiveVisible off, ScrollTo does not pull the selected tab back into view, so the
    // arrows can move it out of sight.
    FScroller->OnUpClick = [this](TObject*) {
        FKeepActiveVisible = false;
        ScrollBy(-1);
    };
    FScroller->OnDownClick = [this](TObject*) {
        FKeepActiveVisible = false;
        ScrollBy(1);
    };
}

// The sheets may outlive this point, so their links back are cut. Their destructors would
// otherwise call RemovePage on a control that is half gone.
TXPCustomPageControl::~TXPCustomPageControl() {
    for (TXPTabSheet* page : FPages) {
        page->FPageControl = nullptr;
        page->FTabShowing = false;
    }
    FPages.clear();
    FActivePage = nullptr;
}

void TXPCustomPageControl::CreateParams(TCreateParams& params) {
    TXPCustomTransparentControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

void TXPCustomPageControl::CreateWnd() {
    TXPCustomTransparentControl::CreateWnd();
    // This is the first moment at which the tabs can be measured; earlier calls to CalcLayout
    // returned for want of a handle.
    CalcLayout();
}

void TXPCustomPageControl::Loaded() {
    TXPCustomTransparentControl::Loaded();
    CalcLayout();
}

// Sheets and the inner scroller are the accepted children. Null passes too.
void TXPCustomPageControl::ValidateInsert(TComponent* component) {
    if (component && component != FScroller && !dynamic_cast<TXPTabSheet*>(component))
        throw EInvalidOperation(component->ClassName() + " can't be inserted into " + ClassName() + ".");
}

// Both links are dropped when their target is destroyed. The images go through SetImages so that
// the tabs are measured again without them; the scroller is tested for null wherever it is used
// after construction.
void TXPCustomPageControl::Notification(TComponent* component, TOperation operation) {
    TXPCustomTransparentControl::Notification(component, operation);
    if (operation == opRemove && component == FImages) SetImages(nullptr);
    if (operation == opRemove && component == FScroller) FScroller = nullptr;
}

// ---- Pages and tabs ----

void TXPCustomPageControl::InsertPage(TXPTabSheet* sheet) {
    // The sheet is listed and linked before UpdateTabShowing, which comes last because InsertTab
    // finds the place of the tab through both. The sheet is hidden at first, and shown if it turns
    // out to be the active one.
    FPages.push_back(sheet);
    sheet->FPageControl = this;
    if (sheet->Parent() != this) sheet->SetParent(this);
    sheet->SetAlign(alClient);
    sheet->SetVisible(false);
    sheet->UpdateTabShowing();
}

// The successor is looked up while the sheet is still in the list, wrapping round at the end. At
// design time sheets without a visible tab count as well. The tab must go before FPageControl is
// cleared, since TabIndex needs that link.
void TXPCustomPageControl::RemovePage(TXPTabSheet* sheet) {
    const bool designing = FComponentState.Contains(csDesigning);
    TXPTabSheet* next = FindNextPage(sheet, true, !designing);
    // FindNextPage goes full circle and returns the sheet itself when there is no other candidate.
    if (next == sheet) next = nullptr;
    if (sheet->FTabShowing) DeleteTab(sheet);
    sheet->FPageControl = nullptr;
    std::erase(FPages, sheet);
    if (FActivePage == sheet) FActivePage = nullptr;
    if (!FComponentState.Contains(csDestroying)) SetActivePage(next);
}

// FTabIndex is corrected before the string goes in, because the insertion already lays out and
// scrolls the tabs. With tab 2 selected, a new tab at 1 makes the selected one tab 3.
void TXPCustomPageControl::InsertTab(TXPTabSheet* sheet) {
    const int index = sheet->TabIndex();
    // The selected tab keeps its sheet.
    if (FTabIndex >= index) ++FTabIndex;
    FTabs->InsertObject(index, sheet->Caption(), sheet);
    UpdateActivePage();
}

// The number is read before the flag is cleared, since TabIndex gives -1 from then on.
void TXPCustomPageControl::DeleteTab(TXPTabSheet* sheet) {
    const int index = sheet->TabIndex();
    sheet->FTabShowing = false;
    if (index < 0) return;
    FTabs->Delete(index);
    if (sheet == FActivePage) {
        // The tab now at the same place, or the last (the index may be the same number).
        FTabIndex = -2;
        // ChangeTabIndex clamps to -1 or more, so the -2 set above cannot be equal and the change
        // is carried out. Of three tabs, deleting active tab 1 selects the new tab 1, deleting
        // active tab 2 selects tab 1, and deleting the sole tab of a control gives -1.
        ChangeTabIndex(std::min(index, FTabs->Count() - 1));
    } else if (FTabIndex > index) {
        // A tab before the selected one went, so the selected sheet moved down by one place.
        --FTabIndex;
    }
    UpdateActivePage();
    if (FTabs->Count() == 0) Invalidate();
}

void TXPCustomPageControl::UpdateTab(TXPTabSheet* sheet) {
    const int index = sheet->TabIndex();
    if (index >= 0) FTabs->Put(index, sheet->Caption());
}

// The number is a place in FPages, not in the tab list, so callers pass PageIndex. A disabled
// sheet cannot be reached by its hotkey.
bool TXPCustomPageControl::CanShowTab(int index) {
    return index >= 0 && index < GetPageCount() && FPages[size_t(index)]->Enabled();
}

// Derives the active page from FTabIndex. A number outside the tab list means no page.
void TXPCustomPageControl::UpdateActivePage() {
    SetActivePage(FTabIndex >= 0 && FTabIndex < FTabs->Count() ? FTabs->Sheet(FTabIndex) : nullptr);
}

int TXPCustomPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

// Values below -1 become -1, which means no page, and values that are too large select the last
// one. An empty control gives -1 for any value.
void TXPCustomPageControl::SetActivePageIndex(int value) {
    value = std::clamp(value, -1, GetPageCount() - 1);
    SetActivePage(value >= 0 ? FPages[size_t(value)] : nullptr);
}

// A sheet of another control is ignored. ChangeActivePage can refuse to leave the old page, so the
// tab number follows only if the sheet really became the active one. The nested calls end because
// ChangeTabIndex returns when its number is already set and ChangeActivePage when its sheet is.
void TXPCustomPageControl::SetActivePage(TXPTabSheet* sheet) {
    if (sheet && sheet->PageControl() != this) return;
    ChangeActivePage(sheet);
    if (!sheet)
        ChangeTabIndex(-1);
    else if (sheet == FActivePage)
        ChangeTabIndex(sheet->TabIndex());
}

void TXPCustomPageControl::ChangeActivePage(TXPTabSheet* sheet) {
    if (sheet == FActivePage) return;
    TCustomForm* form = GetParentForm(this);
    TXPTabSheet* old = FActivePage;
    // The focus sits in a control on the old page. It is first moved to the page itself, which
    // makes that control give it up. If the form's active control is then not the old page, the
    // switch is dropped and the tab number goes back to the old page.
    if (form && old && old->ContainsControl(form->ActiveControl()) && form->ActiveControl() != old) {
        form->SetActiveControl(old);
        if (form->ActiveControl() != old) {
            ChangeTabIndex(old->TabIndex());
            return;
        }
    }
    // The new sheet is shown and given the focus before the old one is hidden, so the focus does
    // not rest on a hidden window. If the sheet cannot take it, the page control does.
    if (sheet) {
        sheet->BringToFront();
        sheet->SetVisible(true);
        if (form && old && form->ActiveControl() == old) {
            if (sheet->CanFocus())
                form->SetActiveControl(sheet);
            else
                form->SetActiveControl(this);
        }
    }
    if (old) old->SetVisible(false);
    FActivePage = sheet;
    // The focus goes on from the sheet to the first control on it, once the sheet is recorded as
    // active.
    if (form && sheet && form->ActiveControl() == sheet) sheet->SelectFirst();
}

// Selects a tab by number, with -1 for none; numbers too large give the last tab. The number is
// stored before SetActivePage is called, because that calls back here and must find it unchanged.
// Scrolling comes before OnChange, so the handler meets a finished switch. OnChanging is not
// raised here: SelectNextPage and the hotkey handling ask CanChange before they call.
void TXPCustomPageControl::ChangeTabIndex(int index) {
    index = std::clamp(index, -1, FTabs->Count() - 1);
    if (index == FTabIndex) return;
    FTabIndex = index;
    SetActivePage(index >= 0 ? FTabs->Sheet(index) : nullptr);
    ScrollToActive();
    Change();
    DrawTabs();
}

// Without a handler the change is allowed.
bool TXPCustomPageControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TXPCustomPageControl::Change() {
    // FActivePage is matched to FTabIndex once more before the event, so the handler reads the
    // right page.
    UpdateActivePage();
    if (OnChange) OnChange(this);
}

// Steps round the list from page and returns the first candidate, which can be page itself after a
// full circle. Of three pages, forward from 2 gives (2 + 1) % 3 = 0 and backward from 0 gives (0 +
// 2) % 3 = 2; adding count keeps the remainder from going negative. If page is not listed, the
// start is chosen so that the first step lands on the first page going forward, or the last going
// backward.
TXPTabSheet* TXPCustomPageControl::FindNextPage(TXPTabSheet* page, bool forward, bool onlyVisibleTabs) {
    const int count = GetPageCount();
    if (count == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), page);
    int start = it == FPages.end() ? (forward ? count - 1 : 0) : int(it - FPages.begin());
    int i = start;
    do {
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TXPTabSheet* candidate = FPages[size_t(i)];
        if (!onlyVisibleTabs || candidate->TabVisible()) return candidate;
    } while (i != start);
    return nullptr;
}

// The handler is asked after a different page has been found, so a control with a single tab
// raises no event.
void TXPCustomPageControl::SelectNextPage(bool forward) {
    TXPTabSheet* page = FindNextPage(FActivePage, forward, true);
    if (page && page != FActivePage && CanChange()) ChangeTabIndex(page->TabIndex());
}

// ---- Layout and scrolling ----

void TXPCustomPageControl::CalcLayout() {
    // Measuring text needs the window's canvas. CreateWnd calls again once the handle is there.
    if (!HandleAllocated()) return;
    FPageRect = RECT{0, 0, FWidth, FHeight};
    FTabStripSize = SIZE{FWidth, 0};
    if (FTabsVisible) {
        TCanvas& canvas = Canvas();
        canvas.Font().Assign(&Font());
        int strip = 0;
        for (TXPTabSheet* page : FPages) {
            // An image takes its width plus a gap of 2, the same amount DrawTabContent moves the
            // text. The height counts for all tabs as soon as there is an image list, so tabs with
            // and without an image match.
            const int imageWidth = FImages && page->ImageIndex() >= 0 ? FImages->Width() + 2 : 0;
            const int imageHeight = FImages ? FImages->Height() : 0;
            const SIZE text = canvas.TextExtent(StripAccelChars(page->Caption()));
            page->FTabHeight = std::max(int(text.cy), imageHeight) + 4;
            // The extra width covers the two slanted sides and some air. For text of 40 by 13
            // without images the height is 17 and the width 40 + (17 - 8) * 2 + 8 = 66. TabRect
            // and DrawTab split the height in the same way, so the three have to be changed
            // together.
            page->FTabWidth = text.cx + (page->FTabHeight - page->FTabHeight / 2) * 2 + imageWidth + 8;
            strip = std::max(strip, page->FTabHeight);
        }
        FTabStripSize.cy = strip;
        if (FTabPosition == xtpTop)
            FPageRect.top = strip;
        else
            FPageRect.bottom = FHeight - strip;
    }
    // One pixel on each side is left for the frame that Paint draws.
    if (FBorderStyle == bsSingle) InflateRect(&FPageRect, -1, -1);
    // A control smaller than its strip would give a rectangle turned inside out; it is made empty
    // instead.
    if (FPageRect.bottom < FPageRect.top) FPageRect.bottom = FPageRect.top;
    if (FPageRect.right < FPageRect.left) FPageRect.right = FPageRect.left;
    // The empty bracket runs UpdateScroller at once, or leaves it to the outer bracket if one is
    // open.
    BeginUpdate();
    EndUpdate();
}

void TXPCustomPageControl::AdjustClientRect(RECT& rect) { rect = FPageRect; }

// A call without its BeginUpdate does not take the count below zero. The scroller is updated when
// the outermost bracket closes.
void TXPCustomPageControl::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0) UpdateScroller();
}

// TabRect measures from FFirstVisibleTab, so the field is changed for the length of the question
// and put back. This tells where the last tab would end if the strip started at first.
int TXPCustomPageControl::LastTabRight(int first) {
    if (FTabs->Count() == 0) return 0;
    const int saved = FFirstVisibleTab;
    FFirstVisibleTab = first;
    const int right = TabRect(FTabs->Count() - 1).right;
    FFirstVisibleTab = saved;
    return right;
}

void TXPCustomPageControl::UpdateScroller() {
    if (FUpdateCount != 0 || !FScroller) return;
    // Asks for the width with nothing scrolled away; asking from the current position would hide
    // the scroller as soon as the last tab came into view.
    const bool show = FTabsVisible && FTabs->Count() > 0 && LastTabRight(0) > FWidth;
    FScroller->SetVisible(show);
    if (!show) ScrollTo(0);
    // The size is unchanged, so this puts the scroller in its place without starting CalcLayout
    // again, which would lead back here.
    SetBounds(FLeft, FTop, FWidth, FHeight);
    Realign();
    DrawTabs();
}

void TXPCustomPageControl::SetBounds(int left, int top, int width, int height) {
    // Has to be worked out before the inherited call overwrites FWidth and FHeight.
    const bool resized = width != FWidth || height != FHeight;
    TXPCustomTransparentControl::SetBounds(left, top, width, height);
    if (FScroller) {
        const int x = FWidth - FScroller->Width();
        const int y = FTabPosition == xtpTop ? 0 : FHeight - FScroller->Height();
        // The scroller is kept at the right end of the strip, and moved just when its place
        // differs.
        if (FScroller->Left() != x || FScroller->Top() != y) FScroller->SetBounds(x, y, FScroller->Width(), FScroller->Height());
    }
    if (resized) CalcLayout();
}

// Sets the first visible tab. The usable width ends at the scroller if that is showing. With
// FKeepActiveVisible set, a selected tab to the left of the view becomes the first one straight
// away.
void TXPCustomPageControl::ScrollTo(int first) {
    const int last = FTabs->Count() - 1;
    first = std::clamp(first, 0, std::max(0, last));
    const int limit = FScroller && FScroller->Visible() ? FScroller->Left() : FWidth;
    const int old = FFirstVisibleTab;
    if (FKeepActiveVisible && FTabIndex >= 0 && FTabIndex < FFirstVisibleTab) {
        FFirstVisibleTab = FTabIndex;
    } else {
        // The loop below it moves back towards tab 0 as long as the last tab still fits, so no
        // room is wasted at the right end after tabs were removed or the control grew.
        FFirstVisibleTab = first;
        while (FFirstVisibleTab > 0 && LastTabRight(FFirstVisibleTab - 1) <= limit) --FFirstVisibleTab;
        // Moves on until the selected tab ends before the limit. Five tabs of width 66 that
        // advance by 60 end at 71, 131, 191, 251 and 311; with a limit of 200 and tab 4 selected,
        // the first visible tab becomes 2, and tab 4 then ends at 191. The loop stops at the
        // selected tab itself, even if that one is wider than the room.
        if (FKeepActiveVisible && FTabIndex >= 0)
            while (FFirstVisibleTab < FTabIndex && TabRect(FTabIndex).right >= limit) ++FFirstVisibleTab;
    }
    if (FFirstVisibleTab != old) DrawTabs();
}

// The flag holds for this call alone; ordinary scrolling must not bring the selected tab back.
void TXPCustomPageControl::ScrollToActive() {
    FKeepActiveVisible = true;
    ScrollTo(FFirstVisibleTab);
    FKeepActiveVisible = false;
}

// Tabs that are scrolled off to the left, and numbers out of range, give an empty rectangle, which
// painting and hit testing treat as not there. A tab beyond the right edge does get its rectangle.
RECT TXPCustomPageControl::TabRect(int index) {
    if (index < FFirstVisibleTab || index < 0 || index >= FTabs->Count()) return RECT{};
    const int h = FTabs->Count() > 0 ? FTabs->Sheet(0)->TabHeight() : 0;
    // Neighbours overlap where their slanted sides meet. For a height of 17 the overlap is (17 -
    // 8) / 2 + 2 = 6 in whole numbers, so tabs of width 66 start at 5, 65 and 125.
    const int overlap = FTabs->Count() > 0 ? (h - h / 2) / 2 + 2 : 1;
    int x = 5;
    for (int j = FFirstVisibleTab; j < index; ++j) x += FTabs->Sheet(j)->TabWidth() - overlap;
    int c = 0;
    for (int j = FFirstVisibleTab; j <= index; ++j) c = std::max(c, FTabs->Sheet(j)->TabHeight());
    const int w = FTabs->Sheet(index)->TabWidth();
    if (FTabPosition == xtpTop) return RECT{x, 0, x + w, c};
    return RECT{x, FHeight - c - 1, x + w, FHeight - 1};
}

// The first hit wins, so where two tabs overlap the left one is taken. A point beside the tabs
// gives -1.
int TXPCustomPageControl::TabAtPos(int x, int y) {
    const POINT p{x, y};
    for (int i = 0; i < FTabs->Count(); ++i) {
        const RECT r = TabRect(i);
        if (PtInRect(&r, p)) return i;
    }
    return -1;
}

RECT TXPCustomPageControl::StripRect() {
    if (FTabPosition == xtpTop) return RECT{0, 0, FWidth, FTabStripSize.cy};
    return RECT{0, FHeight - FTabStripSize.cy, FWidth, FHeight};
}

int TXPCustomPageControl::HitTestTab(int x, int y) {
    const RECT strip = StripRect();
    // The leftmost pixel column stands for the tab just before the visible ones, so a click there
    // brings it in. The tabs start at 5, so it hides none of them. With nothing scrolled away the
    // result is -1, no tab.
    if (x == 0 && y >= strip.top && y < strip.bottom) return FFirstVisibleTab - 1;
    return TabAtPos(x, y);
}

// ---- Property writers ----

void TXPCustomPageControl::SetTabsVisible(bool value) {
    if (FTabsVisible == value) return;
    FTabsVisible = value;
    CalcLayout();
    Invalidate();
}

void TXPCustomPageControl::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    CalcLayout();
    Invalidate();
}

// The page area moves to the other side of the strip, so everything is measured and painted again.
void TXPCustomPageControl::SetTabPosition(TXPTabPosition value) {
    if (FTabPosition == value) return;
    FTabPosition = value;
    CalcLayout();
    Invalidate();
}

void TXPCustomPageControl::SetImages(TCustomImageList* value) {
    if (FImages == value) return;
    // The notification moves from the old list to the new one, so that Notification is told when
    // the current list is destroyed.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = value;
    if (FImages) FImages->FreeNotification(this);
    ImageListChange();
}

void TXPCustomPageControl::ImageListChange() {
    CalcLayout();
    Invalidate();
}

// ---- Painting ----

void TXPCustomPageControl::DrawTabs() {
    // Nothing is painted here; the strip is marked for the next paint, so several calls in a row
    // cost one drawing.
    if (!HandleAllocated() || !FTabsVisible) return;
    RECT strip = StripRect();
    // With the tabs on top the frame line lies one pixel below the strip, and PaintTabs draws it
    // together with the tabs.
    if (FTabPosition == xtpTop) strip.bottom += 1;
    InvalidateRect(Handle(), &strip, FALSE);
    if (FScroller && FScroller->Visible()) FScroller->Invalidate();
}

void TXPCustomPageControl::Paint() {
    TCanvas& canvas = Canvas();
    if (!FTransparent && FBorderStyle == bsSingle) {
        RECT frame = FPageRect;
        // Goes back out over the one pixel that CalcLayout took off for the frame.
        InflateRect(&frame, 1, 1);
        canvas.Brush().SetColor(FColors->Color());
        canvas.Pen().SetColor(FColors->FrameColor());
        canvas.Rectangle(frame);
    }
    if (FTabsVisible) PaintTabs(canvas);
}

// FPaintCanvas is set for the length of this call, and the drawing methods do nothing without it.
// The line below the strip is drawn first, so the tabs can cover it.
void TXPCustomPageControl::PaintTabs(TCanvas& canvas) {
    FPaintCanvas = &canvas;
    const RECT strip = StripRect();
    if (FTabPosition == xtpTop) {
        canvas.Pen().SetColor(FColors->FrameColor());
        canvas.MoveTo(0, strip.bottom);
        canvas.LineTo(FTabStripSize.cx, strip.bottom);
    }
    PaintParentBackground(this, canvas.Handle(), &strip);
    const int count = FTabs->Count();
    // Tabs are painted from right to left, so each covers the edge of its right neighbour, and the
    // selected one comes last, on top of both sides. With four tabs and tab 1 selected the order
    // is 3, 2, 0, 1. With none selected this loop paints them all.
    for (int i = count - 1; i > FTabIndex; --i) PaintTab(i);
    for (int i = std::min(FTabIndex, count) - 1; i >= 0; --i) PaintTab(i);
    if (FTabIndex >= 0) PaintTab(FTabIndex);
    FPaintCanvas = nullptr;
}

void TXPCustomPageControl::PaintTab(int index) {
    if (index < 0 || index >= FTabs->Count()) return;
    const RECT r = TabRect(index);
    if (r.right <= r.left) return;
    DrawTab(index, FTabs->Sheet(index), r);
}

void TXPCustomPageControl::DrawTab(int index, TXPTabSheet* sheet, RECT rect) {
    if (!FPaintCanvas || index < 0 || index >= FTabs->Count()) return;
    TCanvas& canvas = *FPaintCanvas;
    // m is half the height rounded down and r the odd pixel left over: 17 gives 8 and 1, 18 gives
    // 9 and 0. With L = 5 and T = 0 the left side of a tab 17 high runs through (5,17), (12,1) and
    // (14,0).
    const int h = rect.bottom - rect.top, m = h / 2, r = h - 2 * m;
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const TColor fill = index == FTabIndex ? FColors->ActiveTabColor() : FColors->InactiveTabColor();
    canvas.Pen().SetColor(FColors->TabFrameColor());
    canvas.Brush().SetColor(fill);
    canvas.Brush().SetStyle(bsSolid);
    if (FTabPosition == xtpTop)
        canvas.Polygon({{L, B}, {L + m - 1, T + r}, {L + m + r, T}, {R - m - r, T}, {R - m, T + r}, {R - 1, B}});
    else
        canvas.Polygon(
            {{L, T}, {L + m - 1, B - r - 1}, {L + m + r, B - 1}, {R - m - r, B - 1}, {R - m, B - r - 1}, {R - 1, T}});
    // Draws over the tab's edge towards the page in the fill colour, so that side of the outline
    // stays open.
    canvas.Pen().SetColor(fill);
    const int y = FTabPosition == xtpTop ? B : T;
    canvas.MoveTo(L + 1, y);
    canvas.LineTo(R - 1, y);
    // The content gets the part between the slanted sides.
    rect.left += m + r;
    rect.right -= m + r;
    DrawTabContent(index, sheet, rect);
}

void TXPCustomPageControl::DrawTabContent(int index, TXPTabSheet* sheet, RECT rect) {
    if (!FPaintCanvas) return;
    TCanvas& canvas = *FPaintCanvas;
    if (sheet->ImageIndex() >= 0 && FImages) {
        FImages->Draw(canvas, rect.left, (rect.top + rect.bottom - FImages->Height()) / 2, sheet->ImageIndex(),
                      sheet->Enabled());
        rect.left += FImages->Width() + 2;
    }
    // The hot tab's font is underlined in the hot-tracking colour; that colour shows only where
    // the caption colour of the colour set is clDefault, so a hovered caption keeps its colour.
    TFont font;
    // A copy is changed, so the underline of the hot tab does not reach the control's own font.
    font.Assign(&Font());
    if (index == FHotTab) {
        font.SetColor(clHotLight);
        TFontStyles style = font.Style();
        style.Include(fsUnderline);
        font.SetStyle(style);
    }
    const TColor color = index == FTabIndex ? FColors->ActiveTextColor() : FColors->InactiveTextColor();
    DrawXPText(canvas, rect, velmora::rtl::Utf8ToUtf16(sheet->Caption()), font, color, taCenter, tlCenter,
               FSmoothDraw ? xtfSmooth : 0, epNone);
}

// A number of -1 and a tab scrolled out of view are both harmless, which lets SetHotTab pass the
// old and the new number unchecked.
void TXPCustomPageControl::RedrawTabContent(int index) {
    if (index < 0 || index >= FTabs->Count() || !HandleAllocated()) return;
    RECT r = TabRect(index);
    InvalidateRect(Handle(), &r, FALSE);
}

// The old and the new tab are both redrawn, as one loses the underline and the other gains it. At
// design time the number is kept, but nothing is redrawn.
void TXPCustomPageControl::SetHotTab(int index) {
    if (index == FHotTab) return;
    const int old = FHotTab;
    FHotTab = index;
    if (FComponentState.Contains(csDesigning)) return;
    RedrawTabContent(old);
    RedrawTabContent(index);
    if (FScroller) FScroller->Invalidate();
}

// ---- Input ----

void TXPCustomPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // A press beside the tabs keeps the selection.
        const int index = HitTestTab(x, y);
        if (index >= 0) ChangeTabIndex(index);
        if (FTabStop && CanFocus()) SetFocus();
    }
    // The inherited handler comes last, so by then the tab has already been switched.
    TXPCustomTransparentControl::MouseDown(button, shift, x, y);
}

void TXPCustomPageControl::MouseMove(TShiftState shift, int x, int y) {
    // Uses TabAtPos and not HitTestTab, so the left edge column does not light up a tab that is
    // out of view. Beside the tabs the result is -1, which clears the hot tab.
    SetHotTab(TabAtPos(x, y));
    TXPCustomTransparentControl::MouseMove(shift, x, y);
}

// The tests for the first and last tab keep the arrow keys from wrapping round, which
// SelectNextPage would do. A key that was used is set to 0, so the inherited handler does not act
// on it again; at either end it is passed on unchanged.
void TXPCustomPageControl::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_LEFT && FTabIndex > 0) {
        SelectNextPage(false);
        key = 0;
    } else if (key == VK_RIGHT && FTabIndex < FTabs->Count() - 1) {
        SelectNextPage(true);
        key = 0;
    }
    TXPCustomTransparentControl::KeyDown(key, shift);
}

void TXPCustomPageControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // Without this answer dialog key handling would take the arrow keys to move the focus, and
        // KeyDown would not see them.
        case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
        case CM_DIALOGKEY:
            // GetKeyState is negative while a key is down. Ctrl+Tab is taken when the focus is on
            // this control or inside it, and with Shift it goes backward. Result 1 reports the key
            // as handled.
            if (message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
                HWND focus = GetFocus();
                if (HandleAllocated() && (focus == Handle() || IsChild(Handle(), focus))) {
                    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
                    message.Result = 1;
                    return;
                }
            }
            TXPCustomTransparentControl::Dispatch(message);
            return;
        case CM_DIALOGCHAR:
            for (int i = 0; i < FTabs->Count(); ++i) {
                TXPTabSheet* sheet = FTabs->Sheet(i);
                // The tab number and the page number can differ, so the sheet is asked for its
                // PageIndex. The first tab that matches wins, and the key counts as used even if
                // OnChanging refuses the switch.
                if (AcceleratorMatches(sheet->Caption(), message.WParam) && CanShowTab(sheet->PageIndex()) &&
                    CanFocus()) {
                    // One switch raises OnChange once.
                    if (CanChange()) ChangeTabIndex(i);
                    message.Result = 1;
                    return;
                }
            }
            TXPCustomTransparentControl::Dispatch(message);
            return;
        case CM_MOUSELEAVE: {
            TXPCustomTransparentControl::Dispatch(message);
            POINT client;
            // The message can come although the pointer is still over the control. The tab under
            // it then stays hot, and otherwise none is.
            SetHotTab(PointerStillOnControl(this, message, client) ? TabAtPos(client.x, client.y) : -1);
            return;
        }
        case CM_FOCUSCHANGED:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TXPCustomTransparentControl::Dispatch(message);
            RedrawTabContent(FTabIndex);
            return;
        case CM_FONTCHANGED:
            TXPCustomTransparentControl::Dispatch(message);
            // The size of the tabs comes from the font, so a repaint alone would leave them too
            // narrow or too wide.
            CalcLayout();
            Invalidate();
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomTransparentControl::Dispatch(message);
            for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_ENABLEDCHANGED);
            Invalidate();
            return;
        case CM_COLORCHANGED:
            TXPCustomTransparentControl::Dispatch(message);
            // Keeps the colour set equal to the control's own colour. SetColor there would pass
            // the value back, but the control already has it.
            FColors->SetColor(FColor);
            Invalidate();
            return;
        case CM_PARENTCOLORCHANGED:
            TXPCustomTransparentControl::Dispatch(message);
            DrawTabs();
            return;
        default: TXPCustomTransparentControl::Dispatch(message);
    }
}

// ---- Registration ----

namespace {

// The form reader knows the control and its pages; scripts choose a tab by its caption.
struct TXPTabsRegistration {
    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so the classes are registered for as long as the chooser and the lister are.
    TClassRegistration Classes{{&TXPPageControl::Class, &TXPTabSheet::Class},
                               {&TXPCustomPageControl::Class, &TXPPageCtrlColors::Class}};
    TXPTabsRegistration() {
        velmora::vcl::RegisterItemChooser(
            TXPCustomPageControl::Class, [](TControl& control, const std::string& item, std::string& error) {
                auto& pages = static_cast<TXPCustomPageControl&>(control);
                for (int i = 0; i < pages.Tabs().Count(); ++i) {
                    const std::string caption = pages.Tabs().Strings(i);
                    // A tab is found by its caption with or without the accelerator mark, so both
                    // "&File" and "File" select it. The first match wins, and the texts from the
                    // lister below can be passed back unchanged.
                    if (caption == item || StripAccelChars(caption) == item) {
                        pages.ChangeTabIndex(i);
                        return true;
                    }
                }
                error = "no tab " + item + " in " + pages.Name();
                return false;
            });
        velmora::vcl::RegisterItemLister(TXPCustomPageControl::Class, [](TControl& control) {
            auto& pages = static_cast<TXPCustomPageControl&>(control);
            std::vector<std::string> items;
            for (int i = 0; i < pages.Tabs().Count(); ++i) items.push_back(pages.Tabs().Strings(i));
            return items;
        });
    }
    // The two functions are taken back when this static object is destroyed, so no entry is left
    // that points into code no longer loaded.
    ~TXPTabsRegistration() {
        velmora::vcl::UnregisterItemChooser(TXPCustomPageControl::Class);
        velmora::vcl::UnregisterItemLister(TXPCustomPageControl::Class);
    }
};
const TXPTabsRegistration XPTabsRegistration;

}  // namespace
