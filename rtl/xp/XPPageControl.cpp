/*
 * Runs a strip of tabs above or below a pane and, built on it, a page control in which each tab
 * stands for a sheet. Clicks, keys and property writes lead to ChangeTabIndex, which asks
 * OnChanging, sets FActiveTab and calls the virtual SelectTab; the page control's version swaps
 * the visible sheet in ChangeActivePage. CalcLayout derives FTabsRect and FDisplayRect, and
 * TabRect, hit testing, painting and child alignment all read them, so it has to run after a
 * change to tab sizes and before those. In the page control FPages is the list of tabs itself, and
 * FActivePage and FActiveTab must be kept in step whenever it changes. TabsChanged is the common
 * refresh and does nothing while an update bracket is open, while loading or without a window.
 */
#include "rtl/xp/XPPageControl.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/SmoothText.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <cwctype>

namespace {

// Built on first use by GetThemePageControlData and released in FinishUnit, ahead of static
// destruction.
std::unique_ptr<TThemePageControlData> ThemeData;

// The page control tells the dialog help which sheet is showing.
TControl* ActivePageOf(TControl* control) {
    // Other controls yield null, and so does a page control without an active page, because
    // GetPage must not be asked for index -1.
    auto* pages = dynamic_cast<TWinXPPageControl*>(control);
    if (!pages) return nullptr;
    const int index = pages->GetActivePageIndex();
    return index >= 0 ? pages->GetPage(index) : nullptr;
}

void StartUnit() { SetActivePageOfPageControl(&ActivePageOf); }
// The dialog help holds a pointer to ActivePageOf, so it is withdrawn when the unit shuts down.
void FinishUnit() {
    SetActivePageOfPageControl(nullptr);
    FreeThemePageControlData();
}

const velmora::TUnitStartupRegistrar Startup(velmora::TStartupStep::ControlLibrary, "XPPageControl", &StartUnit,
                                             &FinishUnit);

// A caption without an accelerator matches no key, not even key 0. Both sides are raised to upper
// case, so a typed f finds the accelerator F.
bool PageAcceleratorMatches(const std::string& caption, WPARAM key) {
    const char16_t hot = GetHotkey(caption);
    return hot && std::towupper(wint_t(hot)) == std::towupper(wint_t(key));
}

// The skin's inner rectangles.
constexpr RECT TabInner{5, 5, 12, 12};
constexpr RECT PaneInner{2, 2, 43, 43};

// Runs a change of the page list inside the control's update bracket.
template <class F>
void Bracketed(TWinXPCustomTabControl* control, F&& f) {
    // EndUpdate has to run on the failure path too: a count left above zero would make TabsChanged
    // return at once from then on. Brackets may nest, and the refresh comes when the outermost one
    // closes.
    control->BeginUpdate();
    try {
        f();
    } catch (...) {
        control->EndUpdate();
        throw;
    }
    control->EndUpdate();
}

}  // namespace

// ---- Skins ----

TThemePageControlData::TThemePageControlData()
    : PaneEdge(std::make_unique<TAlphaImage>("TABPANEEDGE")), Item(std::make_unique<TAlphaImage>("TABITEMTOP")),
      ItemLeft(std::make_unique<TAlphaImage>("TABITEMTOPLEFT")),
      ItemRight(std::make_unique<TAlphaImage>("TABITEMTOPRIGHT")),
      ItemBoth(std::make_unique<TAlphaImage>("TABITEMTOPBOTH")) {}

TThemePageControlData::~TThemePageControlData() = default;

// The reference is valid until FreeThemePageControlData runs, so callers fetch it anew for each
// drawing and don't keep it.
TThemePageControlData& GetThemePageControlData() {
    if (!ThemeData) ThemeData = std::make_unique<TThemePageControlData>();
    return *ThemeData;
}

void FreeThemePageControlData() { ThemeData.reset(); }

// ---- TTabControlStrings ----

void TTabControlStrings::Changed() {
    TStringList::Changed();
    // Inside the string list's own update bracket nothing is passed on; TabsChanged then checks
    // the control's separate update count as well.
    if (UpdateCount() == 0 && FControl) FControl->TabsChanged();
}

// ---- TPageControlStrings ----

int TPageControlStrings::GetCount() const { return FControl->GetPageCount(); }

// The list holds no strings of its own. Captions are read from and written to the sheets, so the
// two can't drift apart.
std::string TPageControlStrings::Get(int index) const { return FControl->GetPage(index)->Caption(); }

// A new caption makes the sheet call TabsChanged through CM_TEXTCHANGED; the bracket holds that
// back and refreshes once at the end.
void TPageControlStrings::Put(int index, const std::string& s) {
    Bracketed(FControl, [&] { FControl->GetPage(index)->SetCaption(s); });
}

// The object pointer travels as the sheet's integer TabData, the same value PutObject writes.
void* TPageControlStrings::GetObject(int index) const {
    return reinterpret_cast<void*>(FControl->GetPage(index)->TabData());
}

void TPageControlStrings::PutObject(int index, void* object) {
    FControl->GetPage(index)->SetTabData(reinterpret_cast<intptr_t>(object));
}

// The new sheet belongs to the page control's owner, not to the page control. Caption and data are
// set while it has no page control, so they cause no refresh; SetPageControl then appends it and
// SetPageIndex moves it into place, which selects it unless it stays last.
void TPageControlStrings::InsertObject(int index, const std::string& s, void* object) {
    Bracketed(FControl, [&] {
        auto* sheet = new TWinXPTabSheet(FControl->Owner());
        sheet->SetCaption(s);
        sheet->SetTabData(reinterpret_cast<intptr_t>(object));
        sheet->SetPageControl(FControl);
        sheet->SetPageIndex(index);
    });
}

// Freeing the sheet is enough: its destructor calls RemovePage, which takes it out of FPages and
// picks another page to show.
void TPageControlStrings::Delete(int index) {
    Bracketed(FControl, [&] { FControl->GetPage(index)->Free(); });
}

void TPageControlStrings::Clear() {
    Bracketed(FControl, [&] {
        // Going from the end keeps the remaining indexes valid while each Delete shortens the
        // list. The brackets inside Delete nest in this one.
        for (int i = GetCount() - 1; i >= 0; --i) Delete(i);
    });
}

void TPageControlStrings::Exchange(int index1, int index2) {
    Bracketed(FControl, [&] { std::swap(FControl->FPages[size_t(index1)], FControl->FPages[size_t(index2)]); });
}

void TPageControlStrings::Move(int curIndex, int newIndex) {
    Bracketed(FControl, [&] {
        auto& pages = FControl->FPages;
        TWinXPTabSheet* sheet = pages[size_t(curIndex)];
        // The sheet is taken out first, so newIndex is its place in the finished list. Moving 0 to
        // 2 in A B C D leaves B C D and then gives B C A D.
        pages.erase(pages.begin() + curIndex);
        pages.insert(pages.begin() + newIndex, sheet);
    });
}

// ---- TWinXPCustomTabControl ----

namespace {
void TabControlProperties(TPropertyList& l) {
    using T = TWinXPCustomTabControl;
    l.Reference<T, TCustomImageList>("Images", TCustomImageList::Class, &T::SetImages);
    l.Bool<T>("PassFocusOnChange", &T::PassFocusOnChange, &T::SetPassFocusOnChange);
    l.Bool<T>("SmoothDraw", &T::SmoothDraw, &T::SetSmoothDraw);
    l.Int<T>("TabIndex", &T::TabIndex, &T::SetTabIndex);
    l.Enum<T, TWinXPTabPosition>("TabPosition", {"tpTop", "tpBottom"}, &T::TabPosition, &T::SetTabPosition);
    l.Event("OnChange", &T::OnChange);
    l.Event("OnChanging", &T::OnChanging);
}
}  // namespace

const TClassInfo TWinXPCustomTabControl::Class = ClassInfoOf<TWinXPCustomTabControl>(
    "TWinXPCustomTabControl", &TXPCustomControl::Class, TabControlProperties);

TWinXPCustomTabControl::TWinXPCustomTabControl(TComponent* owner) : TXPCustomControl(owner) {
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Include(csDoubleClicks);
    FControlStyle.Exclude(csSetCaption);
    SetBounds(FLeft, FTop, 289, 193);
    SetTabStop(true);
    SetParentColor(true);
    // A change inside the image list, such as a new size, alters tab widths and the strip's
    // height, so it has to go through the layout again.
    FImageChangeLink.OnChange = [this](TObject*) { ImagesChanged(); };
    FScroller = new TXPUpDown(this);
    FScroller->SetVisible(false);
    FScroller->SetKind(udkHorizontal);
    FScroller->SetParent(this);
    // Clearing FKeepActiveVisible lets the user scroll the active tab out of sight; with the flag
    // set, ScrollTo would pull the strip straight back to it.
    FScroller->OnUpClick = [this](TObject*) {
        FKeepActiveVisible = false;
        ScrollTo(FFirstVisibleTab - 1);
    };
    FScroller->OnDownClick = [this](TObject*) {
        FKeepActiveVisible = false;
        ScrollTo(FFirstVisibleTab + 1);
    };
}

// The image list may outlive this control and holds a pointer to FImageChangeLink, a member that
// goes away with it.
TWinXPCustomTabControl::~TWinXPCustomTabControl() {
    if (FImages) FImages->UnRegisterChanges(&FImageChangeLink);
}

// The list is made on first use because CreateTabs is virtual. Called during the base constructor
// it would give the plain string list even for a page control, so nothing in that constructor may
// reach this method.
TStrings& TWinXPCustomTabControl::Tabs() {
    if (!FTabs) FTabs.reset(CreateTabs());
    return *FTabs;
}

// With child windows clipped out, painting the pane doesn't run over the sheets.
void TWinXPCustomTabControl::CreateParams(TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

void TWinXPCustomTabControl::CreateWnd() {
    TXPCustomControl::CreateWnd();
    // CalcLayout and the scroll methods return at once without a window, so this is where the
    // first real layout happens. The separate UpdateScroller call still places the scroller while
    // loading, when TabsChanged does nothing.
    TabsChanged();
    UpdateScroller();
}

void TWinXPCustomTabControl::Loaded() {
    TXPCustomControl::Loaded();
    // The index read from the form file goes in without OnChanging or OnChange.
    if (FLoadedTabIndex != -2) ChangeTabIndex(FLoadedTabIndex);
    // The value -2 means that no index was read, since -1 is a real choice, no tab. Until it is
    // put back, ChangeTabIndex would go on skipping the events for the loaded index.
    FLoadedTabIndex = -2;
    TabsChanged();
}

// Apart from sheets only the control's own scroller is let in; null passes.
void TWinXPCustomTabControl::ValidateInsert(TComponent* component) {
    if (component && component != FScroller && !dynamic_cast<TWinXPTabSheet*>(component))
        throw EInvalidOperation(component->ClassName() + " can't be inserted into " + ClassName() + ".");
}

void TWinXPCustomTabControl::Notification(TComponent* component, TOperation operation) {
    TXPCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FImages) {
        // The pointer is cleared before ImagesChanged, because the layout would otherwise read the
        // height and width of a list that is being destroyed.
        FImages = nullptr;
        ImagesChanged();
    }
    if (component == FScroller) FScroller = nullptr;
}

// ---- Virtual operations ----

bool TWinXPCustomTabControl::CanSelectTab(int) { return true; }

TStrings* TWinXPCustomTabControl::CreateTabs() { return new TTabControlStrings(this); }

// Turns the index in the full list into a position among the shown tabs, the reverse of
// SetTabIndex. With four tabs, the second hidden and the last active, FActiveTab is 3 and the
// result is 2.
int TWinXPCustomTabControl::GetTabIndex() {
    if (FActiveTab < 0 || FActiveTab >= Tabs().Count()) return -1;
    int position = 0;
    for (int i = 0; i < FActiveTab; ++i)
        if (TabShown(i)) ++position;
    return position;
}

bool TWinXPCustomTabControl::TabShown(int index) { return index >= 0 && index < Tabs().Count(); }

bool TWinXPCustomTabControl::TabWithoutImage(int index) { return index >= 0 && index < Tabs().Count(); }

// ChangeTabIndex itself calls SelectTab, so the two would recurse; FChanging makes the inner call
// return at once.
void TWinXPCustomTabControl::SelectTab(int index) { ChangeTabIndex(index); }

// In the page control this brings the visible sheet back in line with FActiveTab after the list
// has changed underneath it.
void TWinXPCustomTabControl::ReselectTab() { SelectTab(FActiveTab); }

void TWinXPCustomTabControl::FocusAfterClick() {
    if (CanFocus()) SetFocus();
}

int TWinXPCustomTabControl::TabImageIndex(int index) {
    if (!FImages || FImages->Count() == 0 || TabWithoutImage(index)) return -1;
    return index < FImages->Count() ? index : -1;
}

// The handler may clear allow to refuse the change; without a handler it goes ahead.
bool TWinXPCustomTabControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

bool TWinXPCustomTabControl::CanChangeIndex(int) { return CanChange(); }

void TWinXPCustomTabControl::Change() {
    if (Loading()) return;
    if (OnChange) OnChange(this);
}

// ---- Metrics ----

int TWinXPCustomTabControl::TextHeight() {
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(&Font());
    TEXTMETRICW metrics{};
    // Text metrics need a device context. Without one, or if the call fails, the height of a
    // sample with a capital and a descender is used.
    if (HandleAllocated() && canvas.Handle() && GetTextMetricsW(canvas.Handle(), &metrics)) return metrics.tmHeight;
    return canvas.TextHeight("Wg");
}

int TWinXPCustomTabControl::TabHeight(int index) {
    if (!TabShown(index)) return 0;
    const int h = std::max(TextHeight(), FImages ? FImages->Height() : 0);
    // The active tab is 2 higher than the others, and TabTop sets the others 2 lower in a top
    // strip, so their lower ends agree. With 16 pixels of content the active tab covers 0 to 24
    // and another one 2 to 24.
    return h + (index == FActiveTab ? 8 : 6);
}

int TWinXPCustomTabControl::TabTop(int index) {
    return FTabsRect.top + (FTabPosition == tpTop && TabShown(index) && index != FActiveTab ? 2 : 0);
}

// Hidden tabs have width 0, which lets TabLeft and the scroll sums run over every index without
// testing. A 40 pixel caption with a 16 pixel image gives 16 + 2 + 40 + 12 = 70; a 10 pixel
// caption alone is raised to 30 and gives 42.
int TWinXPCustomTabControl::TabWidth(int index) {
    if (!TabShown(index)) return 0;
    int width = FImages && !TabWithoutImage(index) ? FImages->Width() + 2 : 0;
    const std::string caption = StripAccelChars(Tabs().Strings(index));
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(&Font());
    width += FSmoothDraw ? SmoothTextLineWidth(canvas, velmora::rtl::Utf8ToUtf16(caption)) : canvas.TextWidth(caption);
    return std::max(width, 30) + 12;
}

// Measured from the start of the unscrolled strip; TabRect subtracts the offset of the first
// visible tab.
int TWinXPCustomTabControl::TabLeft(int index) {
    int left = 0;
    for (int i = 0; i < index; ++i) left += TabWidth(i);
    return left;
}

// The number of pixel rows by which pane and strip overlap. The tabs are drawn over these rows,
// which joins the active tab to the pane.
int TWinXPCustomTabControl::PaneOverlapTop() { return GetXPThemeMode() == 1 ? 2 - 1 : 3 - 1; }
int TWinXPCustomTabControl::PaneOverlapBottom() { return GetXPThemeMode() == 1 ? 4 - 1 : 3 - 1; }

void TWinXPCustomTabControl::CalcLayout() {
    if (!HandleAllocated()) return;
    FControlWidth = FWidth;
    FControlHeight = FHeight;
    FDisplayRect = RECT{0, 0, FControlWidth, FControlHeight};
    const RECT savedStrip = FTabsRect;
    // TabTop adds FTabsRect.top, so the strip is measured with that at zero. Otherwise a bottom
    // strip would add its own position in the window to its height.
    FTabsRect = RECT{};
    int strip = 0;
    for (int i = 0; i < Tabs().Count(); ++i)
        if (TabShown(i)) strip = std::max(strip, TabTop(i) + TabHeight(i));
    if (strip == 0) strip = 2;  // no tab shows
    FTabsRect = savedStrip;
    // Example for a height of 193, a strip of 24 and theme mode 1: at the top the strip covers 0
    // to 24 and the pane starts at 23; at the bottom the strip starts at 193 - 24 - 1 = 168 and
    // the pane ends at 171.
    if (FTabPosition == tpTop) {
        FTabsRect = RECT{0, 0, FWidth, strip};
        FDisplayRect.top = strip - PaneOverlapTop();
    } else {
        FTabsRect = RECT{0, FDisplayRect.bottom - strip - 1, FWidth, FDisplayRect.bottom};
        FDisplayRect.bottom = FTabsRect.top + PaneOverlapBottom();
    }
}

void TWinXPCustomTabControl::AdjustClientRect(RECT& rect) {
    rect = FDisplayRect;
    // Keeps children clear of the pane's border. In a very small control the shrunk rectangle
    // would turn inside out, so it is cut to an empty one.
    InflateRect(&rect, -4, -4);
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
}

RECT TWinXPCustomTabControl::TabRect(int index) {
    // Hidden tabs and those scrolled off to the left get an empty rectangle, which hit testing
    // can't hit and DrawTab skips.
    if (index < FFirstVisibleTab || !TabShown(index)) return RECT{};
    const bool selected = index == FActiveTab;
    int x = TabLeft(index) - TabLeft(FFirstVisibleTab);
    // The other tabs sit 2 to the right and the active one is 6 wider, so it overlaps its
    // neighbours. If tab 0 is active and 70 wide, it covers 0 to 76 while tab 1 starts at 72.
    if (!selected) x += 2;
    RECT r{x, TabTop(index), x + TabWidth(index), FTabsRect.bottom};
    if (selected) {
        r.right += 6;
        if (FTabPosition == tpBottom) r.top = FTabsRect.top;
    } else if (FTabPosition == tpTop) {
        r.bottom = FDisplayRect.top;
    } else {
        r.top = FDisplayRect.bottom;
        r.bottom = FTabsRect.bottom - 2;
    }
    return r;
}

// Where rectangles overlap, the tab with the lower index wins.
int TWinXPCustomTabControl::TabAtPos(int x, int y) {
    const POINT p{x, y};
    for (int i = 0; i < Tabs().Count(); ++i) {
        const RECT r = TabRect(i);
        if (PtInRect(&r, p)) return i;
    }
    return -1;
}

int TWinXPCustomTabControl::HitTestTab(int x, int y) {
    // The leftmost pixel column stands for the tab before the first visible one, so a click there
    // brings it back into view. With the strip unscrolled the result is -1, which MouseDown
    // ignores.
    if (x == 0 && y >= FTabsRect.top && y < FTabsRect.bottom) return FFirstVisibleTab - 1;
    return TabAtPos(x, y);
}

// ---- Selection ----

void TWinXPCustomTabControl::SetTabIndex(int value) {
    if (value < 0) {
        ChangeTabIndex(-1);
        return;
    }
    // Beyond the shown tabs nothing changes: a hidden tab is never chosen this way.
    int shown = 0;
    for (int i = 0; i < Tabs().Count(); ++i)
        if (TabShown(i) && shown++ == value) {
            ChangeTabIndex(i);
            return;
        }
}

void TWinXPCustomTabControl::ChangeTabIndex(int index) {
    if (Loading()) {
        // While loading the index is just stored, and the first one stored stays. Loaded applies
        // it once the tabs are there.
        if (FLoadedTabIndex == -2) FLoadedTabIndex = index;
        return;
    }
    // Event handlers and SelectTab may call back into this method; a nested change is dropped.
    if (FChanging) return;
    FChanging = true;
    try {
        index = std::min(std::max(index, -1), Tabs().Count() - 1);
        if (index != FActiveTab && (index == FLoadedTabIndex || CanChangeIndex(index))) {
            // FActiveTab is set before SelectTab because ChangeActivePage puts the old index back
            // when the focus can't leave the old page. The layout follows since the active tab has
            // a different size.
            FActiveTab = index;
            SelectTab(index);
            CalcLayout();
            ScrollToActive();
            if (index != FLoadedTabIndex) Change();
            RedrawTabs();
        }
    } catch (...) {
        // If the flag stayed set, every later tab change would be ignored.
        FChanging = false;
        throw;
    }
    FChanging = false;
}

void TWinXPCustomTabControl::TabsChanged() {
    if (!HandleAllocated() || FUpdateCount > 0 || Loading()) return;
    // With no active tab the first shown one is chosen. The scroller needs the new strip height
    // and Realign the new pane rectangle, so both come after CalcLayout.
    if (GetTabIndex() < 0) SetTabIndex(0);
    CalcLayout();
    UpdateScroller();
    ReselectTab();
    Realign();
    RedrawTabs();
}

void TWinXPCustomTabControl::EndUpdate() {
    // A surplus call doesn't drive the count below zero, though it still refreshes.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0) TabsChanged();
}

int TWinXPCustomTabControl::FindNextTab(int start, bool goForward, bool checkShown) {
    const int count = Tabs().Count();
    if (count == 0) return -1;
    // An invalid start is placed so that the first step lands on an end: going forward from count
    // - 1 gives 0, going back from 0 gives count - 1.
    if (start < 0 || start >= count) start = goForward ? count - 1 : 0;
    int i = start;
    // The search wraps and tests the start last, so a single shown tab is returned as its own
    // successor and -1 means that none is shown.
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        if (!checkShown || TabShown(i)) return i;
    } while (i != start);
    return -1;
}

void TWinXPCustomTabControl::SelectNextTab(bool goForward) {
    const int next = FindNextTab(FActiveTab, goForward, true);
    if (next >= 0 && next != FActiveTab && CanChange()) ChangeTabIndex(next);
}

// ---- Scrolling ----

void TWinXPCustomTabControl::UpdateScroller() {
    if (!FScroller || !HandleAllocated()) return;
    // The scroller is twice as wide as it is high and sits at the right end. A strip of 24 in a
    // width of 289 gives a = 20 and the bounds 249, 1, 40, 20.
    const int a = std::max(0, int(FTabsRect.bottom - FTabsRect.top) - 4);
    FScroller->SetBounds(FWidth - 2 * a, FTabsRect.top + 1, 2 * a, a);
    if (FUpdateCount > 0) return;
    const int last = Tabs().Count() - 1;
    bool show = false;
    // Tabs that take 281 of a width of 289 need 283, which is not above 289 - 6, so the scroller
    // stays hidden; at 282 it appears. Once hidden it can't be used to scroll back, so the strip
    // returns to the first tab.
    if (last >= 0) show = TabLeft(last) + TabWidth(last) + 2 > FWidth - 6;
    FScroller->SetVisible(show);
    if (!show) ScrollTo(0);
}

void TWinXPCustomTabControl::ScrollTo(int first) {
    if (!HandleAllocated()) return;
    const int last = Tabs().Count() - 1;
    // A visible scroller covers the end of the strip, so tabs have to fit left of it.
    const int limit = FScroller && FScroller->Visible() ? FScroller->Left() : FWidth;
    first = std::min(std::max(first, 0), std::max(last, 0));
    const int old = FFirstVisibleTab;
    // Where the last tab ends with the strip scrolled to start.
    auto lastEnd = [&](int start) { return last < 0 ? 0 : TabLeft(last) + TabWidth(last) + 2 - TabLeft(start); };
    if (FKeepActiveVisible && FActiveTab >= 0 && FActiveTab < FFirstVisibleTab) {
        FFirstVisibleTab = FActiveTab;
    } else {
        // The loop below steps back while the last tab still fits, so no empty space is left on
        // the right. With three tabs of 100 and a limit of 249, a request for 2 becomes 1: the
        // tabs then end at 202, and from 0 they would end at 302.
        FFirstVisibleTab = first;
        while (FFirstVisibleTab > 0 && lastEnd(FFirstVisibleTab - 1) <= limit) --FFirstVisibleTab;
        // Moves on until the active tab fits completely. TabRect depends on FFirstVisibleTab and
        // so is measured anew each time; a tab as wide as the limit or wider could not be made to
        // fit and is left alone.
        if (FKeepActiveVisible && FActiveTab >= 0)
            while (FFirstVisibleTab < FActiveTab && TabRect(FActiveTab).right > limit &&
                   TabWidth(FActiveTab) < limit)
                ++FFirstVisibleTab;
    }
    if (FFirstVisibleTab != old) RedrawTabs();
}

// Asks for the present position with the flag set for this one call, so the strip moves no more
// than the active tab requires. The old value returns even after an exception, which preserves the
// effect of the scroll buttons.
void TWinXPCustomTabControl::ScrollToActive() {
    const bool saved = FKeepActiveVisible;
    FKeepActiveVisible = true;
    try {
        ScrollTo(FFirstVisibleTab);
    } catch (...) {
        FKeepActiveVisible = saved;
        throw;
    }
    FKeepActiveVisible = saved;
}

void TWinXPCustomTabControl::Resize() {
    CalcLayout();
    TXPCustomControl::Resize();
    // The scroller goes before ScrollToActive, because ScrollTo takes its left edge as the limit.
    UpdateScroller();
    ScrollToActive();
}

// ---- Property writers ----

// Smooth captions measure differently.
void TWinXPCustomTabControl::SmoothDrawChanged() {
    CalcLayout();
    ScrollToActive();
    Invalidate();
}

void TWinXPCustomTabControl::SetTabPosition(TWinXPTabPosition value) {
    if (FTabPosition == value) return;
    FTabPosition = value;
    CalcLayout();
    UpdateScroller();
    // The sheets are aligned inside the pane, which has moved to the other side of the strip.
    Realign();
    Invalidate();
}

void TWinXPCustomTabControl::SetImages(TCustomImageList* value) {
    if (FImages == value) return;
    // Both registrations with the old list are undone before the switch; left in place, that list
    // would go on reporting to a control that no longer uses it. FreeNotification makes the new
    // list's destruction arrive in Notification.
    if (FImages) {
        FImages->UnRegisterChanges(&FImageChangeLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(&FImageChangeLink);
        FImages->FreeNotification(this);
    }
    ImagesChanged();
}

void TWinXPCustomTabControl::ImagesChanged() {
    CalcLayout();
    ScrollToActive();
    RedrawTabs();
}

// ---- Painting ----

void TWinXPCustomTabControl::RedrawTabs() {
    if (!HandleAllocated()) return;
    // No erasing is asked for, since Paint covers the whole strip with one finished bitmap.
    InvalidateRect(Handle(), &FTabsRect, FALSE);
    if (FScroller && FScroller->Visible()) FScroller->Invalidate();
}

// The full pane is drawn each time and the clip picks the part wanted, so pieces painted at
// different moments join up. Paint asks for the strip, WM_ERASEBKGND for the rest of the control,
// and each sheet for its own area.
void TWinXPCustomTabControl::DrawPane(HDC dc, const RECT& rect, const RECT& clip) {
    TClipRegionGuard guard(dc, clip, false);
    if (GetXPThemeMode() == 1) {
        const TAlphaImage& pane = *GetThemePageControlData().PaneEdge;
        DrawSkinBitmap(rect, PaneInner, RECT{0, 0, pane.Width(), pane.Height()}, dc, pane.Handle(), false);
    } else {
        RECT r = rect;
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
    }
}

void TWinXPCustomTabControl::Paint() {
    const int height = FTabsRect.bottom - FTabsRect.top;
    if (FWidth <= 0 || height <= 0) return;
    TBitmap strip(FWidth, height);
    HDC dc = strip.Canvas().Handle();
    // The shifted origin lets the drawing code use the control's coordinates: for a strip that
    // starts at 168, y 168 lands on row 0 of the bitmap. It has to be reset before BitBlt, which
    // reads from 0, 0.
    SetViewportOrgEx(dc, -FTabsRect.left, -FTabsRect.top, nullptr);
    DrawPane(dc, FDisplayRect, FTabsRect);
    DrawTabs(dc);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(Canvas().Handle(), FTabsRect.left, FTabsRect.top, FWidth, height, dc, 0, 0, SRCCOPY);
}

void TWinXPCustomTabControl::DrawTabs(HDC dc) {
    // The part of the strip that the pane doesn't reach shows the parent's background. The
    // scroller's area is cut out for this step alone, and RestoreDC lifts the cut before the tabs
    // are drawn.
    RECT outside = FTabsRect;
    if (FTabPosition == tpTop)
        outside.bottom = FDisplayRect.top;
    else
        outside.top = FDisplayRect.bottom;
    {
        const int saved = SaveDC(dc);
        if (FScroller && FScroller->Visible())
            ExcludeClipRect(dc, FScroller->Left(), FScroller->Top(), FScroller->Left() + FScroller->Width(),
                            FScroller->Top() + FScroller->Height());
        PaintParentBackground(this, dc, &outside);
        RestoreDC(dc, saved);
    }
    FPaintDC = dc;
    try {
        const int count = Tabs().Count();
        // The active tab comes last because it overlaps the tabs on either side.
        for (int i = FFirstVisibleTab; i < count; ++i)
            if (i < FActiveTab) DrawTab(i, TabRect(i), false);
        for (int i = std::max(FFirstVisibleTab, FActiveTab + 1); i < count; ++i) DrawTab(i, TabRect(i), false);
        if (FActiveTab >= FFirstVisibleTab && FActiveTab < count) DrawTab(FActiveTab, TabRect(FActiveTab), true);
    } catch (...) {
        // The DC belongs to a bitmap local to Paint, so the pointer must not survive this call;
        // DrawTab does nothing while it is null.
        FPaintDC = nullptr;
        throw;
    }
    FPaintDC = nullptr;
    if (FScroller && FScroller->Visible()) FScroller->Invalidate();
}

void TWinXPCustomTabControl::DrawTab(int index, RECT rect, bool selected) {
    if (!FPaintDC || index < FFirstVisibleTab || !TabShown(index) || IsRectEmpty(&rect)) return;
    DrawTabTo(FPaintDC, index, rect, selected);
}

void TWinXPCustomTabControl::DrawTabTo(HDC dc, int index, RECT rect, bool selected) {
    // First and last are meant among the shown tabs: hidden ones at the ends don't count. The
    // answer chooses the skin with the matching ends.
    bool isFirst = true, isLast = true;
    for (int i = 0; i < index; ++i) isFirst = isFirst && !TabShown(i);
    for (int i = index + 1; i < Tabs().Count(); ++i) isLast = isLast && !TabShown(i);
    const int mode = GetXPThemeMode();
    RECT focus = rect;
    const int saved = SaveDC(dc);
    RECT clip = rect;
    if (selected && isLast && !isFirst) {
        focus.right -= 2;
        if (rect.right < FWidth - 2) clip.right -= 2;
    }
    // The active tab grows by one row into the pane to cover its edge line. focus was copied
    // before and keeps the old size.
    if (selected) {
        if (FTabPosition == tpTop)
            rect.bottom += 1;
        else
            rect.top -= 1;
        clip = RECT{clip.left, rect.top, clip.right, rect.bottom};
    }
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (mode == 1) {
        const TThemePageControlData& skins = GetThemePageControlData();
        const TAlphaImage& image = isFirst && isLast ? *skins.ItemBoth
                                   : isFirst         ? *skins.ItemLeft
                                   : isLast          ? *skins.ItemRight
                                                     : *skins.Item;
        // The skin holds five cells of equal height, one above the other; an image 100 high has
        // cells of 20. Disabled takes precedence over selected, and selected over hot.
        const int cellHeight = image.Height() / 5;
        const int cell = !Enabled() ? tscDisabled : selected ? tscSelected : index == FHotTab ? tscHot : tscNormal;
        const RECT source{0, cell * cellHeight, image.Width(), (cell + 1) * cellHeight};
        if (FTabPosition == tpTop) {
            DrawSkinBitmap(rect, TabInner, source, dc, image.Handle(), false);
        } else if (w > 0 && h > 0) {
            // Drawn as a top tab and copied upside down.
            TBitmap flipped(w, h);
            HDC fdc = flipped.Canvas().Handle();
            DrawSkinBitmap(RECT{0, 0, w, h}, TabInner, source, fdc, image.Handle(), false);
            // Row 0 goes to rect.bottom - 1 and each later row one higher. The caption is drawn
            // afterwards and stays upright.
            for (int y = 0; y < h; ++y) BitBlt(dc, rect.left, rect.bottom - 1 - y, w, 1, fdc, 0, y, SRCCOPY);
        }
    } else {
        RECT edge = rect;
        // The side that faces the pane gets no edge, so the tab looks open towards it.
        const UINT sides = BF_LEFT | BF_RIGHT | (FTabPosition == tpTop ? BF_TOP : BF_BOTTOM);
        DrawEdge(dc, &edge, EDGE_RAISED, sides | BF_SOFT | BF_MIDDLE);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const int outer = FTabPosition == tpTop ? rect.top : rect.bottom - 1;
        const int inner = FTabPosition == tpTop ? outer + 1 : outer - 1;
        // These pixels round off the two outer corners; outer and inner swap direction for tabs at
        // the bottom.
        for (POINT p : {POINT{rect.left, outer}, POINT{rect.left + 1, outer}, POINT{rect.left, inner},
                        POINT{rect.right - 1, outer}, POINT{rect.right - 2, outer}, POINT{rect.right - 1, inner}})
            SetPixel(dc, p.x, p.y, face);
        SetPixel(dc, rect.left + 1, inner, GetSysColor(COLOR_BTNHIGHLIGHT));
        SetPixel(dc, rect.right - 2, inner, GetSysColor(COLOR_3DDKSHADOW));
    }
    // The caption, and the tab's image right of it.
    const std::u16string caption = velmora::rtl::Utf8ToUtf16(Tabs().Strings(index));
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(&Font());
    const int textHeight = TextHeight();
    // Accelerator marks are taken out before measuring, as TabWidth does too. The width serves to
    // place the image behind the caption.
    const int textWidth = FSmoothDraw ? SmoothTextLineWidth(canvas, StripAccelChars(caption))
                                      : canvas.TextWidth(StripAccelChars(Tabs().Strings(index)));
    // Takes back the row added to the active tab, so its caption is centred in the tab's own
    // height.
    const RECT box = FTabPosition == tpTop ? RECT{rect.left, rect.top, rect.right, rect.bottom - (selected ? 1 : 0)}
                                           : RECT{rect.left, rect.top + (selected ? 1 : 0), rect.right, rect.bottom};
    const int textTop = box.top + (box.bottom - box.top - textHeight) / 2;
    // The left margin makes up for the shift in TabRect: an inactive tab starts 2 further right
    // and adds 6, the active one adds 8, so the caption keeps its horizontal place when the tab is
    // selected.
    RECT text{rect.left + (selected ? 8 : 6), textTop, rect.right, textTop + textHeight};
    DrawXPTextDC(dc, text, caption, Font(), clBtnText, taLeftJustify, tlTop, FSmoothDraw ? xtfSmooth : 0, epNone);
    if (selected) {
        focus = FTabPosition == tpTop ? RECT{focus.left + 3, focus.top + 3, focus.right - 3, focus.bottom - 2}
                                      : RECT{focus.left + 3, focus.top + 2, focus.right - 3, focus.bottom - 3};
        if (Focused()) DrawFocusRect(dc, &focus);
    }
    const int image = TabImageIndex(index);
    if (image >= 0 && FImages) {
        TCanvas target;
        target.SetHandle(dc);
        FImages->Draw(target, text.left + textWidth + 2, (selected ? focus.top : textTop) + 2, image, Enabled());
        // The canvas only borrows the DC, so it is detached before the canvas is destroyed.
        target.SetHandle(nullptr);
    }
    RestoreDC(dc, saved);
}

void TWinXPCustomTabControl::SetHotTab(int index) {
    // Mouse moves arrive constantly; the strip is redrawn only when the pointer reaches another
    // tab.
    if (index == FHotTab) return;
    FHotTab = index;
    if (Designing()) return;
    RedrawTabs();
}

// ---- Input ----

void TWinXPCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TXPCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const int index = HitTestTab(x, y);
    // The tab changes before the focus moves, so the page control's FocusAfterClick looks for a
    // child on the new page.
    if (index >= 0) ChangeTabIndex(index);
    if (!Designing() && FTabStop) FocusAfterClick();
}

void TWinXPCustomTabControl::MouseMove(TShiftState shift, int x, int y) {
    SetHotTab(TabAtPos(x, y));
    TXPCustomControl::MouseMove(shift, x, y);
}

void TWinXPCustomTabControl::KeyDown(WORD& key, TShiftState shift) {
    // SelectNextTab wraps around; this test keeps the left arrow from jumping from the first shown
    // tab to the last.
    if (key == VK_LEFT && GetTabIndex() > 0) {
        SelectNextTab(false);
    } else if (key == VK_RIGHT && GetTabIndex() < Tabs().Count() - 1) {
        SelectNextTab(true);
    }
    TXPCustomControl::KeyDown(key, shift);
}

void TWinXPCustomTabControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_GETDLGCODE:
            TXPCustomControl::Dispatch(message);
            // Without this flag the dialog's keyboard handling would use the arrow keys to move
            // the focus, and KeyDown wouldn't see them.
            message.Result |= DLGC_WANTARROWS;
            return;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            // The strip is left out of the erased area because Paint fills it from its bitmap;
            // erasing it first would flicker. The result 1 reports the background as done.
            RECT clip = FDisplayRect;
            if (FTabPosition == tpTop)
                clip.top = std::max(clip.top, FTabsRect.bottom);
            else
                clip.bottom = std::min(clip.bottom, FTabsRect.top);
            if (clip.bottom > clip.top) DrawPane(dc, FDisplayRect, clip);
            message.Result = 1;
            return;
        }
        case WM_NCCALCSIZE:
            TXPCustomControl::Dispatch(message);
            CalcLayout();
            if (message.WParam) KeepValidRects(message, 4);
            return;
        case CM_DIALOGKEY:
            // Ctrl+Tab counts when the focus is on this control or inside it. GetKeyState is
            // negative for a key held down, so holding Shift as well goes backwards.
            if (message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && HandleAllocated()) {
                HWND focus = GetFocus();
                if (focus == Handle() || IsChild(Handle(), focus)) {
                    SelectNextTab(GetKeyState(VK_SHIFT) >= 0);
                    message.Result = 1;
                    return;
                }
            }
            TXPCustomControl::Dispatch(message);
            return;
        case CM_DIALOGCHAR:
            for (int i = 0; i < Tabs().Count(); ++i) {
                if (TabShown(i) && PageAcceleratorMatches(Tabs().Strings(i), message.WParam) && CanSelectTab(i) &&
                    CanFocus()) {
                    // The key counts as handled even if OnChanging then refuses, so it isn't
                    // offered to other controls. The first tab that matches is taken.
                    message.Result = 1;
                    if (CanChange()) ChangeTabIndex(i);
                    return;
                }
            }
            TXPCustomControl::Dispatch(message);
            return;
        case CM_MOUSELEAVE: {
            TXPCustomControl::Dispatch(message);
            POINT client;
            // The message can come while the pointer is still over the control; then the hot tab
            // is worked out again and not cleared.
            SetHotTab(PointerStillOnControl(this, message, client) ? TabAtPos(client.x, client.y) : -1);
            return;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TXPCustomControl::Dispatch(message);
            // The focus rectangle on the active tab is drawn only while the control has the focus.
            RedrawTabs();
            return;
        case CM_FONTCHANGED:
            TXPCustomControl::Dispatch(message);
            CalcLayout();
            ScrollToActive();
            Invalidate();
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            // The children's own enabled flags don't change with the parent's, so they are told
            // explicitly to update their look.
            for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_ENABLEDCHANGED);
            return;
        default: TXPCustomControl::Dispatch(message);
    }
}

// ---- TWinXPTabSheet ----

namespace {
void TabSheetProperties(TPropertyList& l) {
    using T = TWinXPTabSheet;
    l.Int<T>("ImageIndex", &T::ImageIndex, &T::SetImageIndex);
    l.Int<T>("PageIndex", &T::PageIndex, &T::SetPageIndex);
    l.Bool<T>("TabVisible", &T::TabVisible, &T::SetTabVisible);
    l.Event("OnShow", &T::OnShow);
    l.Event("OnHide", &T::OnHide);
}
}  // namespace

const TClassInfo TWinXPTabSheet::Class =
    ClassInfoOf<TWinXPTabSheet>("TWinXPTabSheet", &TXPCustomControl::Class, TabSheetProperties);

TWinXPTabSheet::TWinXPTabSheet(TComponent* owner) : TXPCustomControl(owner) {
    SetAlign(alClient);
    // A sheet starts hidden; ChangeActivePage shows it when its tab is chosen.
    SetVisible(false);
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Include(csDoubleClicks);
    FControlStyle.Include(csNoDesignVisible);
    SetTabStop(false);
}

TWinXPTabSheet::~TWinXPTabSheet() {
    // A page control that is destroyed first clears this pointer, so its sheets can be freed later
    // without calling into it.
    if (FPageControl) FPageControl->RemovePage(this);
}

void TWinXPTabSheet::SetParent(TWinControl* parent) {
    // Null passes, so a sheet can be detached, and a sheet without an owner isn't checked.
    if (parent && Owner() && !dynamic_cast<TWinXPPageControl*>(parent))
        throw EInvalidOperation(ClassName() + " can be inserted only in TWinXPPageControl.");
    TXPCustomControl::SetParent(parent);
}

void TWinXPTabSheet::SetParentComponent(TComponent* value) {
    // Setting the parent alone would make the sheet a child without a tab; SetPageControl also
    // enters it into FPages.
    if (auto* control = dynamic_cast<TWinXPPageControl*>(value)) {
        SetPageControl(control);
        return;
    }
    TXPCustomControl::SetParentComponent(value);
}

void TWinXPTabSheet::CreateParams(TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    // Without these class styles Windows doesn't repaint the whole sheet each time its size
    // changes.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TWinXPTabSheet::SetPageControl(TWinXPPageControl* control) {
    if (FPageControl == control) return;
    // RemovePage needs FPageControl to find the sheet's index and clears it afterwards; InsertPage
    // sets it to the new control.
    if (FPageControl) FPageControl->RemovePage(this);
    SetParent(control);
    if (control) control->InsertPage(this);
}

int TWinXPTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    const auto& pages = FPageControl->FPages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TWinXPTabSheet::SetPageIndex(int value) {
    if (!FPageControl) return;
    auto& pages = FPageControl->FPages;
    const int old = PageIndex();
    // Out of range values go to the nearest end: 99 among four pages means 3.
    value = std::min(std::max(value, 0), int(pages.size()) - 1);
    if (value == old) return;
    TWinXPPageControl* control = FPageControl;
    Bracketed(control, [&] {
        pages.erase(pages.begin() + old);
        pages.insert(pages.begin() + value, this);
        // The active tab follows its sheet.
        if (control->FActivePage) control->FActiveTab = control->FActivePage->PageIndex();
    });
    // A real move also selects the sheet at its new place, subject to OnChanging; a call that
    // changes nothing has returned earlier.
    control->ChangeTabIndex(value);
}

void TWinXPTabSheet::SetTabVisible(bool value) {
    if (FTabVisible == value) return;
    FTabVisible = value;
    UpdateTabShowing();
}

void TWinXPTabSheet::SetImageIndex(int value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    // A tab that isn't showing takes no space, so its image can't affect the layout.
    if (FTabShowing && FPageControl) FPageControl->ImagesChanged();
}

void TWinXPTabSheet::UpdateTabShowing() {
    if (FPageControl) FPageControl->UpdateTabShowing(this);
}

void TWinXPTabSheet::DoShow() {
    if (OnShow) OnShow(this);
}

void TWinXPTabSheet::DoHide() {
    if (OnHide) OnHide(this);
}

void TWinXPTabSheet::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_ERASEBKGND: {
            if (!FPageControl) break;
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            RECT pane = FPageControl->DisplayRect();
            // The pane is moved into the sheet's coordinates, so the sheet paints exactly the
            // piece it covers. For a sheet at 4, 27 over a pane that starts at 0, 23, the pane
            // begins at -4, -4.
            OffsetRect(&pane, -FLeft, -FTop);
            FPageControl->DrawPane(dc, pane, ClientRect());
            message.Result = 1;
            return;
        }
        case CM_TEXTCHANGED:
            TXPCustomControl::Dispatch(message);
            // The tab's width follows its caption, so the strip needs a new layout and not merely
            // a repaint.
            if (FTabShowing && FPageControl) FPageControl->TabsChanged();
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(CM_ENABLEDCHANGED);
            if (FPageControl) FPageControl->RedrawTabs();
            return;
        case CM_SHOWINGCHANGED: {
            TXPCustomControl::Dispatch(message);
            // The message may repeat without a change; comparing with the last reported state
            // raises OnShow and OnHide once per transition.
            if (FShowing == FWasShowing) return;
            FWasShowing = FShowing;
            try {
                if (FShowing)
                    DoShow();
                else
                    DoHide();
            } catch (const std::exception& e) {
                Application()->HandleException(this, e);
            }
            return;
        }
        default: break;
    }
    TXPCustomControl::Dispatch(message);
}

// ---- TWinXPPageControl ----

namespace {
void PageControlProperties(TPropertyList& l) {
    using T = TWinXPPageControl;
    l.Reference<T, TWinXPTabSheet>("ActivePage", TWinXPTabSheet::Class, &T::SetActivePage);
}
}  // namespace

const TClassInfo TWinXPPageControl::Class =
    ClassInfoOf<TWinXPPageControl>("TWinXPPageControl", &TWinXPCustomTabControl::Class, PageControlProperties);

TWinXPPageControl::TWinXPPageControl(TComponent* owner) : TWinXPCustomTabControl(owner) {
    // Controls belong on a sheet, not on the page control itself, so the base class's setting is
    // withdrawn.
    FControlStyle.Exclude(csAcceptsControls);
}

TWinXPPageControl::~TWinXPPageControl() {
    // Sheets can outlive the control, since InsertObject gives them to its owner. With the back
    // pointer cleared their destructors no longer call RemovePage.
    for (TWinXPTabSheet* page : FPages) {
        page->FPageControl = nullptr;
        page->FTabShowing = false;
    }
    FPages.clear();
    FActivePage = nullptr;
}

TStrings* TWinXPPageControl::CreateTabs() { return new TPageControlStrings(this); }

bool TWinXPPageControl::CanSelectTab(int index) {
    return index >= 0 && index < GetPageCount() && FPages[size_t(index)]->Enabled();
}

bool TWinXPPageControl::TabShown(int index) {
    return index >= 0 && index < GetPageCount() && FPages[size_t(index)]->TabVisible();
}

// A sheet reserves image space only for an index the list holds.
bool TWinXPPageControl::TabWithoutImage(int index) {
    if (index < 0 || index >= GetPageCount()) return true;
    const int image = FPages[size_t(index)]->ImageIndex();
    return !FImages || image < 0 || image >= FImages->Count();
}

int TWinXPPageControl::TabImageIndex(int index) {
    return TabWithoutImage(index) ? -1 : FPages[size_t(index)]->ImageIndex();
}

void TWinXPPageControl::SelectTab(int index) {
    // An index outside the list, such as -1, means that no page is active.
    ChangeActivePage(index >= 0 && index < GetPageCount() ? FPages[size_t(index)] : nullptr);
}

void TWinXPPageControl::FocusAfterClick() {
    // Unless PassFocusOnChange is set the focus stays on the strip. Otherwise it goes to the first
    // child of the page that can take it, or to the page itself when there is none.
    if (!FPassFocusOnChange || !FActivePage) {
        TWinXPCustomTabControl::FocusAfterClick();
        return;
    }
    for (int i = 0; i < FActivePage->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(FActivePage->Controls(i));
        if (child && child->CanFocus()) {
            child->SetFocus();
            return;
        }
    }
    if (FActivePage->CanFocus()) FActivePage->SetFocus();
}

void TWinXPPageControl::ValidateInsert(TComponent* component) {
    if (component && component != FScroller && !dynamic_cast<TWinXPTabSheet*>(component))
        throw EInvalidOperation(component->ClassName() + " can't be inserted into " + ClassName() + ".");
}

int TWinXPPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TWinXPPageControl::SetActivePage(TWinXPTabSheet* sheet) {
    // A sheet of another page control is ignored.
    if (sheet && sheet->PageControl() != this) return;
    ChangeActivePage(sheet);
    if (!sheet) {
        // While loading, -1 isn't stored: ChangeTabIndex keeps the first index it gets, and a
        // later real one would be lost.
        if (!Loading()) ChangeTabIndex(-1);
    } else if (sheet == FActivePage) {
        ChangeTabIndex(sheet->PageIndex());
    }
}

void TWinXPPageControl::InsertPage(TWinXPTabSheet* sheet) {
    FPages.push_back(sheet);
    sheet->FPageControl = this;
    if (sheet->Parent() != this) sheet->SetParent(this);
    sheet->SetAlign(alClient);
    sheet->SetVisible(false);
    if (Loading()) HandleNeeded();
    // This reaches TabsChanged, which selects the first shown tab if none is active yet.
    UpdateTabShowing(sheet);
}

void TWinXPPageControl::UpdateTabShowing(TWinXPTabSheet* sheet) {
    const bool showing = sheet->FPageControl && sheet->FTabVisible;
    // FTabShowing records what the strip was last told, so repeated calls cause no further
    // refresh.
    if (showing == sheet->FTabShowing) return;
    sheet->FTabShowing = showing;
    if (showing) {
        TabsChanged();
        return;
    }
    RedrawTabs();
    // A sheet whose tab went keeps its page; the strip closes the gap.
    if (sheet == FActivePage) {
        FActiveTab = std::min(sheet->PageIndex(), Tabs().Count() - 1);
        ReselectTab();
    }
    TabsChanged();
}

void TWinXPPageControl::RemovePage(TWinXPTabSheet* sheet) {
    const bool designing = Designing();
    TWinXPTabSheet* next = nullptr;
    const int at = sheet->PageIndex();
    // The successor is found before the sheet leaves the list, going forward and wrapping: for
    // page 3 of four the order is 0, 1, 2, 3. The last step is the sheet itself, which counts as
    // no successor. In the designer hidden pages qualify too.
    for (int step = 1; step <= GetPageCount(); ++step) {
        TWinXPTabSheet* candidate = FPages[size_t((at + step) % GetPageCount())];
        if (designing || candidate->TabVisible()) {
            next = candidate;
            break;
        }
    }
    if (next == sheet) next = nullptr;
    std::erase(FPages, sheet);
    sheet->FTabShowing = false;
    sheet->FPageControl = nullptr;
    if (FActivePage == sheet) {
        FActivePage = nullptr;
        FActiveTab = -1;
    } else if (FActivePage) {
        // Removing a sheet in front of the active one shifts its index down by one.
        FActiveTab = FActivePage->PageIndex();
    }
    // A control that is being destroyed must not bring up another page.
    if (FComponentState.Contains(csDestroying)) return;
    SetActivePage(next);
    TabsChanged();
}

void TWinXPPageControl::ChangeActivePage(TWinXPTabSheet* sheet) {
    if (sheet == FActivePage) return;
    TCustomForm* form = GetParentForm(this);
    TWinXPTabSheet* old = FActivePage;
    // Moving the focus from the child to the old sheet first gives the child the chance to hold on
    // to it. If it does, the change is abandoned and FActiveTab, which ChangeTabIndex has already
    // altered, goes back.
    if (form && old && old->ContainsControl(form->ActiveControl()) && form->ActiveControl() != old) {
        form->SetActiveControl(old);
        if (form->ActiveControl() != old) {
            FActiveTab = old->PageIndex();
            RedrawTabs();
            return;
        }
    }
    if (sheet) {
        // The new sheet is shown and takes the focus before the old one is hidden, so the focus is
        // never on a vanishing window. If the new sheet can't take it, the page control does.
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
    // The focus goes on to a control inside the sheet, after FActivePage is already up to date.
    if (form && sheet && form->ActiveControl() == sheet) sheet->SelectFirst();
}

// ---- Registration ----

namespace {

// The form reader knows the controls; scripts choose a tab by its caption.
struct TXPPageControlRegistration {
    TClassRegistration Classes{{&TWinXPPageControl::Class, &TWinXPTabSheet::Class},
                               {&TWinXPCustomTabControl::Class}};
    TXPPageControlRegistration() {
        velmora::vcl::RegisterItemChooser(
            TWinXPCustomTabControl::Class, [](TControl& control, const std::string& item, std::string& error) {
                auto& tabs = static_cast<TWinXPCustomTabControl&>(control);
                for (int i = 0; i < tabs.Tabs().Count(); ++i) {
                    const std::string caption = tabs.Tabs().Strings(i);
                    // Hidden tabs can't be chosen, and the caption matches with or without its
                    // accelerator mark. With equal captions the first wins; true says that a tab
                    // was found, even if OnChanging refused the change.
                    if (tabs.TabShown(i) && (caption == item || StripAccelChars(caption) == item)) {
                        tabs.ChangeTabIndex(i);
                        return true;
                    }
                }
                error = "no tab " + item + " in " + tabs.Name();
                return false;
            });
        velmora::vcl::RegisterItemLister(TWinXPCustomTabControl::Class, [](TControl& control) {
            auto& tabs = static_cast<TWinXPCustomTabControl&>(control);
            std::vector<std::string> items;
            // The captions keep their accelerator marks, a form that the chooser above accepts.
            for (int i = 0; i < tabs.Tabs().Count(); ++i)
                if (tabs.TabShown(i)) items.push_back(tabs.Tabs().Strings(i));
            return items;
        });
    }
    // The registries hold functions defined here, so they are taken out again when this object
    // goes.
    ~TXPPageControlRegistration() {
        velmora::vcl::UnregisterItemChooser(TWinXPCustomTabControl::Class);
        velmora::vcl::UnregisterItemLister(TWinXPCustomTabControl::Class);
    }
};
const TXPPageControlRegistration XPPageControlRegistration;

}  // namespace
