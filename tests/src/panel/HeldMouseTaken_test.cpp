// What a person holds when a modal form opens, walked over the whole panel: every control of the
// five tabs and of the module's dialogs that takes a press, found in the live window tree (so a
// control added later is walked too), with the window's caption and frame and the scroll bars the
// window system draws. The button is pressed there and held, a modal form opens from a timer, its
// first Escape closes it, the button goes up elsewhere, and the control then answers Space and a
// click as a twin window answers them whose presses were never taken: the same picture, focus,
// modal result, capture, windows shown, hooks and scroll positions.
//
// The lists get rows enough to show their scroll bars, and each bar is pressed on both arrows and
// on its thumb. A press on an arrow scrolls one line at once, so the twin presses there too and lets
// go at once: both scroll that one line, and nothing more may scroll while the modal form is open.
// The held thumb is dragged a little first; taken, it goes back where it was, as a press on it
// that never moved leaves it. The lists hold those rows only while their bars are walked: a press
// on a row picks it, which a twin never pressed cannot copy.
#include "platform/dx/TreeList.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Hooks.h"
#include "platform/win/WinUser.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "src/panel/admin/Frame_WorkspaceAdmin.h"
#include "src/panel/ditems/Form_EditBOMItem.h"
#include "src/panel/ditems/Form_EditCategory.h"
#include "src/panel/ditems/Form_EditDItem.h"
#include "src/panel/ditems/Form_NewRevision.h"
#include "src/panel/ditems/Form_ParameterEditor.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "src/panel/documents/Form_DocumentFolderName.h"
#include "src/panel/documents/Form_EditDocumentRevision.h"
#include "src/panel/documents/Form_NewDocumentRevision.h"
#include "src/panel/documents/Frame_DocumentManager.h"
#include "src/panel/inventory/Form_EditInventoryItem.h"
#include "src/panel/inventory/Form_EditLocation.h"
#include "src/panel/inventory/Frame_InventoryManager.h"
#include "src/panel/sourcing/Form_EditQuote.h"
#include "src/panel/sourcing/Form_EditSourceRelationship.h"
#include "src/panel/sourcing/Form_EditSupplier.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"
#include "src/panel/workspaces/Form_EditWorkspace.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/ModuleServices.h"
#include "tests/support/TestNames.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velmora {
namespace held_mouse_taken {

// Where the release lands when it comes elsewhere: the desktop, below and right of every window.
constexpr POINT Elsewhere{1015, 760};
// The timer that opens the modal form, after the press.
constexpr UINT ModalDelay = 10;
// The date both runs make their window at: 2024-03-01 09:00 UTC.
constexpr int64_t StartDate = 1709283600000;
// How long the modal form stays open, as a person reads it: longer than a double click takes, so
// the click that follows is a first click in both runs.
constexpr uint64_t ReadingTime = 600;
// The time both runs give a control to settle after its click.
constexpr uint64_t SettleDelay = 100;
// The rows each list gets, well past what any of them shows at once, so their scroll bars show.
constexpr int ListRows = 80;
// How far the held thumb is dragged along its bar before the modal form takes it.
constexpr int ThumbDrag = 12;

// A window the walk makes twice: the tab's frame on a form of the panel's size, or a dialog.
struct TWindowCase {
    const char* Name;
    std::function<TCustomForm*()> Make;
};

template <class TFrameClass>
TCustomForm* FrameOnForm() {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(0, 0, 1000, 720);
    auto* frame = Create<TFrameClass>(form);
    frame->SetParent(form);
    frame->SetAlign(alClient);
    return form;
}

template <class TDialog, class... TArgs>
TCustomForm* Dialog(TArgs... args) {
    TCustomForm* dialog = Create<TDialog>(nullptr, args...);
    dialog->SetPosition(poDesigned);
    dialog->SetLeft(20);
    dialog->SetTop(20);
    return dialog;
}

// One step from a parent to a child: the child's class and name, and how many siblings of the
// same class and name come before it (a page shown comes to the front of its siblings, so a
// child's index among all of them is not kept).
struct TStep {
    std::string Class, Name;
    int Ordinal = 0;
    bool operator==(const TStep&) const = default;
};
using TPath = std::vector<TStep>;

TStep StepTo(TWinControl& parent, int index) {
    TControl* child = parent.Controls(index);
    TStep step{child->ClassName(), child->Name(), 0};
    for (int i = 0; i < index; ++i) {
        TControl* sibling = parent.Controls(i);
        if (sibling->ClassName() == step.Class && sibling->Name() == step.Name) ++step.Ordinal;
    }
    return step;
}

// A control the walk presses: the steps that lead to it from the window, its name for the
// reports, and a screen point where a press reaches it (or the window's caption or frame, or a
// scroll bar of it). A step of the walk that presses nothing shows a page of a page control
// (Page at least 0), so that the controls of every page are walked.
struct TTarget {
    TPath Path;
    std::string Name;
    POINT At{};
    int Page = -1;
    // A scroll bar the window system draws for the control: SB_HORZ or SB_VERT (-1 for none), and
    // its part, whose point is found when it is pressed (the thumb moves with the position).
    int Bar = -1;
    enum TPart { FirstArrow, SecondArrow, Thumb } Part = FirstArrow;
};

// Where a scroll bar the window system draws for the window shows its part now, on the screen.
// The bars lie just outside the client area; the thumb's place follows its position in the range.
POINT ScrollBarPoint(HWND hwnd, int bar, TTarget::TPart part) {
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0}, corner{client.right, client.bottom};
    ClientToScreen(hwnd, &origin);
    ClientToScreen(hwnd, &corner);
    const bool vertical = bar == SB_VERT;
    const int across = vertical ? corner.x + GetSystemMetrics(SM_CXVSCROLL) / 2 : corner.y + GetSystemMetrics(SM_CYHSCROLL) / 2;
    const int start = vertical ? origin.y : origin.x, length = vertical ? corner.y - origin.y : corner.x - origin.x;
    const int arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
    int along = start + arrow / 2;
    if (part == TTarget::SecondArrow) along = start + length - 1 - arrow / 2;
    if (part == TTarget::Thumb) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        GetScrollInfo(hwnd, bar, &info);
        const int track = std::max(0, length - 2 * arrow), range = std::max(1, info.nMax - info.nMin + 1);
        const int thumb = std::min(track, std::max(8, int(int64_t(track) * int(info.nPage) / range)));
        const int span = std::max(info.nMin, info.nMax - std::max(0, int(info.nPage) - 1)) - info.nMin;
        const int offset = span > 0 ? int(int64_t(track - thumb) * (info.nPos - info.nMin) / span) : 0;
        along = start + arrow + offset + thumb / 2;
    }
    return vertical ? POINT{across, along} : POINT{along, across};
}

// The scroll bar where the press of a part starts, line by line as the window's own handler
// scrolls: in the middle of its range for an arrow, so either has room to scroll; at its start for
// the thumb, the one place a press on it that never moves keeps exactly (elsewhere the position
// the thumb's pixel stands for may round one line off).
void ScrollToStart(HWND hwnd, int bar, TTarget::TPart part) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(hwnd, bar, &info);
    const int start = part == TTarget::Thumb ? info.nMin : (info.nMin + info.nMax - std::max(0, int(info.nPage) - 1)) / 2;
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    const int page = std::max(1, int(info.nPage));
    for (int step = 0, pos = GetScrollPos(hwnd, bar); pos != start && step < 1000; ++step) {
        const int distance = std::abs(start - pos);
        SendMessage(hwnd, message, pos < start ? (distance >= page ? SB_PAGEDOWN : SB_LINEDOWN) : (distance >= page ? SB_PAGEUP : SB_LINEUP), 0);
        const int now = GetScrollPos(hwnd, bar);
        if (now == pos) break;
        pos = now;
    }
    SendMessage(hwnd, message, SB_ENDSCROLL, 0);
}

// Rows enough in a list for its scroll bar to show, for as long as the bar is walked: a press on
// a list of rows picks one, which a twin never pressed cannot copy, so the list itself is walked
// as the window shows it.
class TListRows {
public:
    explicit TListRows(TControl* control) : FList(dynamic_cast<TdxTreeList*>(control)) {
        if (!FList) return;
        FList->BeginUpdate();
        for (int row = FList->Count(); row < ListRows; ++row) {
            TdxTreeListNode* node = FList->Add();
            node->SetStrings(0, "Row " + std::to_string(row + 1));
            FAdded.push_back(node);
        }
        FList->EndUpdate();
        Application()->ProcessMessages();
    }
    ~TListRows() {
        if (!FList) return;
        FList->BeginUpdate();
        for (TdxTreeListNode* node : FAdded) node->Free();
        FList->EndUpdate();
        Application()->ProcessMessages();
    }
    TListRows(const TListRows&) = delete;
    TListRows& operator=(const TListRows&) = delete;

private:
    TdxTreeList* FList;
    std::vector<TdxTreeListNode*> FAdded;
};

// What the window shows and holds once a control has answered Space, or its click.
struct TState {
    uint64_t Picture = 0;
    // Each row's and column's share of the picture, to say where two pictures differ, and where
    // on the screen the picture begins.
    std::vector<uint64_t> Rows, Columns;
    POINT Origin{};
    // The published values of every control, one line each ("Name.Property=value").
    std::vector<std::string> Properties;
    std::string Focus, Capture, Shown, Hooks, Opened;
    // The position of every scroll bar the window system draws in the window.
    std::string Scrolls;
    int ModalResult = 0;
    bool operator==(const TState& other) const {
        return Picture == other.Picture && Focus == other.Focus && Capture == other.Capture && Shown == other.Shown &&
               Hooks == other.Hooks && Opened == other.Opened && ModalResult == other.ModalResult &&
               Properties == other.Properties && Scrolls == other.Scrolls;
    }
};

// The screen rectangle where the pictures of two states differ (empty when they do not).
RECT Differing(const TState& a, const TState& b, POINT origin) {
    RECT r{0, 0, 0, 0};
    bool any = false;
    for (size_t y = 0; y < a.Rows.size() && y < b.Rows.size(); ++y)
        if (a.Rows[y] != b.Rows[y]) {
            if (!any) r.top = LONG(y);
            r.bottom = LONG(y) + 1;
            any = true;
        }
    for (size_t x = 0; x < a.Columns.size() && x < b.Columns.size(); ++x)
        if (a.Columns[x] != b.Columns[x]) {
            if (r.right == 0) r.left = LONG(x);
            r.right = LONG(x) + 1;
        }
    if (!any) return RECT{};
    return RECT{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
}

std::string Describe(const TState& s) {
    return "picture " + std::to_string(s.Picture) + ", modal result " + std::to_string(s.ModalResult) + ", focus " + s.Focus + ", capture " + s.Capture + ", shown [" + s.Shown +
           "], hooks [" + s.Hooks + "], opened [" + s.Opened + "], scrolled [" + s.Scrolls + "]";
}

std::string NameOf(TControl* control) {
    if (!control) return "none";
    std::string name = control->Name().empty() ? std::string(control->ClassName()) : control->Name();
    for (TWinControl* parent = control->Parent(); parent; parent = parent->Parent())
        if (!parent->Name().empty()) return parent->Name() + "." + name;
    return name;
}

std::string NameOfWindow(HWND hwnd) {
    if (!hwnd) return "none";
    for (HWND h = hwnd; h; h = GetParent(h))
        if (TWinControl* control = FindControl(h)) return NameOf(control);
    return "a window of no control";
}

std::string ValueText(TPersistent& instance, const TPropInfo& info) {
    switch (info.Kind) {
        case TTypeKind::String: return info.GetStr ? info.GetStr(instance) : "";
        case TTypeKind::WideString: return info.GetWide ? rtl::Utf16ToUtf8(info.GetWide(instance)) : "";
        case TTypeKind::Boolean:
        case TTypeKind::Enumeration:
        case TTypeKind::Set:
        case TTypeKind::Integer: return info.GetOrd ? std::to_string(info.GetOrd(instance)) : "";
        default: return "";
    }
}

void ListProperties(TControl& control, std::vector<std::string>& lines) {
    const std::string name = NameOf(&control);
    for (const TPropInfo* info : GetPropList(control.ClassType())) {
        if (info->Kind != TTypeKind::String && info->Kind != TTypeKind::WideString && info->Kind != TTypeKind::Boolean &&
            info->Kind != TTypeKind::Enumeration && info->Kind != TTypeKind::Set && info->Kind != TTypeKind::Integer)
            continue;
        lines.push_back(name + "." + info->Name + "=" + ValueText(control, *info));
    }
    if (auto* parent = dynamic_cast<TWinControl*>(&control))
        for (int i = 0; i < parent->ControlCount(); ++i) ListProperties(*parent->Controls(i), lines);
}

// The positions of the scroll bars the window system draws, window by window ("Name h=0 v=12;").
void ListScrolls(TWinControl& parent, std::string& scrolls) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (!child) continue;
        if (child->HandleAllocated()) {
            const LONG style = GetWindowLongW(child->Handle(), GWL_STYLE);
            if (style & (WS_HSCROLL | WS_VSCROLL))
                scrolls += NameOf(child) + " h=" + std::to_string(GetScrollPos(child->Handle(), SB_HORZ)) +
                           " v=" + std::to_string(GetScrollPos(child->Handle(), SB_VERT)) + ";";
        }
        ListScrolls(*child, scrolls);
    }
}

// The first line where two lists of values part.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y) return x + " / " + y;
    }
    return "none";
}

// The control a press at the screen point reaches: the window there (or the control around it,
// for a control's own inner window), then the windowless control at the point inside it.
TControl* ControlAt(POINT screen) {
    HWND hwnd = WindowFromPoint(screen);
    TWinControl* windowed = nullptr;
    for (HWND h = hwnd; h && !windowed; h = GetParent(h)) windowed = FindControl(h);
    if (!windowed) return nullptr;
    if (TControl* inside = windowed->ControlAtPos(windowed->ScreenToClient(screen), false)) return inside;
    return windowed;
}

bool TakesPresses(TControl* control) {
    for (TControl* c = control; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return control->Width() > 0 && control->Height() > 0;
}

// A point of the control that a press reaches it at: its middle, else the first of a grid.
bool PointOn(TControl* control, POINT& at) {
    const int w = control->Width(), h = control->Height();
    std::vector<POINT> tries{{w / 2, h / 2}};
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 8; ++x) tries.push_back(POINT{w * x / 8, h * y / 8});
    for (const POINT& local : tries) {
        const POINT screen = control->ClientToScreen(local);
        if (ControlAt(screen) == control) {
            at = screen;
            return true;
        }
    }
    return false;
}

// The presses the window system takes itself on the window: the caption, the frame's lower right
// corner.
void WindowSystemTargets(TCustomForm& form, std::vector<TTarget>& found) {
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    if (form.BorderStyle() != bsNone) {
        found.push_back(TTarget{{}, NameOf(&form) + " caption", POINT{window.left + 40, window.top + 10}});
        if (form.BorderStyle() == bsSizeable || form.BorderStyle() == bsSizeToolWin)
            found.push_back(TTarget{{}, NameOf(&form) + " frame", POINT{window.right - 2, window.bottom - 2}});
    }
}

// The thumb and both arrows of every scroll bar the window system draws for a control shown now,
// a list's once it has rows enough.
void ScrollBarTargets(TCustomForm& form, std::vector<TTarget>& found) {
    TPath path;
    std::function<void(TWinControl&)> walk = [&](TWinControl& parent) {
        for (int i = 0; i < parent.ControlCount(); ++i) {
            auto* child = dynamic_cast<TWinControl*>(parent.Controls(i));
            if (!child) continue;
            path.push_back(StepTo(parent, i));
            bool walked = false;
            for (const TTarget& t : found) walked = walked || (t.Bar >= 0 && t.Path == path);
            if (!walked && child->HandleAllocated() && IsWindowVisible(child->Handle()) && TakesPresses(child)) {
                TListRows rows(child);
                const LONG style = GetWindowLongW(child->Handle(), GWL_STYLE);
                for (const auto& [bar, bit, name] : {std::tuple{SB_HORZ, LONG(WS_HSCROLL), "horizontal"}, std::tuple{SB_VERT, LONG(WS_VSCROLL), "vertical"}}) {
                    if (!(style & bit)) continue;
                    for (const auto& [part, partName] : {std::pair{TTarget::SecondArrow, "second arrow"}, std::pair{TTarget::FirstArrow, "first arrow"},
                                                         std::pair{TTarget::Thumb, "thumb"}}) {
                        found.push_back(TTarget{path, NameOf(child) + " " + name + " scroll bar's " + partName, {}, -1, bar, part});
                    }
                }
            }
            walk(*child);
            path.pop_back();
        }
    };
    walk(form);
}

bool Walked(const std::vector<TTarget>& found, const TTarget& target) {
    for (const TTarget& t : found)
        if (t.Page < 0 && t.Path == target.Path && t.At.x == target.At.x && t.At.y == target.At.y) return true;
    return false;
}

void Walk(TWinControl& parent, TPath& path, std::vector<TTarget>& found,
          std::vector<std::pair<TPath, TXPCustomPageControl*>>& pageControls) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* child = parent.Controls(i);
        path.push_back(StepTo(parent, i));
        POINT at{};
        if (TakesPresses(child) && PointOn(child, at)) {
            TTarget target{path, NameOf(child), at};
            if (!Walked(found, target)) found.push_back(target);
        }
        if (auto* pages = dynamic_cast<TXPCustomPageControl*>(child); pages && TakesPresses(pages)) {
            bool known = false;
            for (const auto& p : pageControls) known = known || p.second == pages;
            if (!known) pageControls.emplace_back(path, pages);
        }
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) Walk(*windowed, path, found, pageControls);
        path.pop_back();
    }
}

// The targets of the window as it shows, then page by page of each page control (nested ones
// among them), each page's after the step that shows it; the pages are left as they were.
std::vector<TTarget> Plan(TCustomForm& form) {
    std::vector<TTarget> found;
    std::vector<std::pair<TPath, TXPCustomPageControl*>> pageControls;
    TPath path;
    Walk(form, path, found, pageControls);
    ScrollBarTargets(form, found);
    std::vector<std::pair<TXPCustomPageControl*, int>> shown;
    for (size_t i = 0; i < pageControls.size(); ++i) {
        auto [pagesPath, pages] = pageControls[i];
        shown.emplace_back(pages, pages->ActivePageIndex());
        for (int page = 0; page < pages->GetPageCount(); ++page) {
            if (!pages->GetPage(page)->TabVisible()) continue;
            pages->SetActivePageIndex(page);
            win::ProcessPaintMessages();
            found.push_back(TTarget{pagesPath, NameOf(pages) + " page " + std::to_string(page), {}, page});
            Walk(form, path, found, pageControls);
            ScrollBarTargets(form, found);
        }
    }
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) it->first->SetActivePageIndex(it->second);
    WindowSystemTargets(form, found);
    return found;
}

TControl* Follow(TCustomForm& form, const TPath& path) {
    TControl* control = &form;
    for (const TStep& step : path) {
        auto* parent = dynamic_cast<TWinControl*>(control);
        if (!parent) return nullptr;
        control = nullptr;
        for (int i = 0; i < parent->ControlCount() && !control; ++i)
            if (StepTo(*parent, i) == step) control = parent->Controls(i);
        if (!control) return nullptr;
    }
    return control;
}

// Where to press the target now: the plan's point while it still reaches the control, else one
// of the control as it lies now (an earlier target, a section's collapse button, can have moved it
// since the plan; both runs take the same steps, so they press at the same point).
POINT PressPoint(TCustomForm& form, const TTarget& target) {
    TControl* control = target.Path.empty() ? nullptr : Follow(form, target.Path);
    POINT at = target.At;
    if (control && ControlAt(at) != control) PointOn(control, at);
    return at;
}

// The modal runs of a walk: the form the timer opens gets one Escape; any other form or menu a
// click opens is recorded and closed as by Escape. A loop that holds the mouse moves the clock on
// so that the timer comes inside it.
class TTakingObserver : public TModalObserver {
public:
    TForm* Box = nullptr;
    bool TimerDue = false;
    bool BoxOpened = false, BoxEscaped = false, EscapeSent = false, EscapeIgnored = false;
    std::vector<std::string> Opened;

    bool ModalStarted(TCustomForm& form) override {
        if (&form == Box) {
            BoxOpened = true;
        } else {
            Opened.push_back(form.ClassName());
        }
        return &form == Box;
    }
    bool ModalStep(TCustomForm& form) override {
        if (&form != Box) return false;
        if (EscapeSent) {
            EscapeIgnored = true;
            return false;
        }
        EscapeSent = true;
        dynamic_cast<win::TVirtualClock&>(win::Clock()).Advance(ReadingTime);
        win::PostKey(VK_ESCAPE, true);
        win::PostKey(VK_ESCAPE, false);
        return true;
    }
    void ModalFinished(TCustomForm& form, TModalResult result) override {
        if (&form == Box) BoxEscaped = EscapeSent && !EscapeIgnored && result == mrAbort;
    }
    bool MenuStarted(TPopupMenu&) override {
        Opened.push_back("menu");
        return false;
    }
    bool TrackStep(const std::string&) override {
        if (!TimerDue) return false;
        FireTimer();
        return true;
    }
    void FireTimer() {
        TimerDue = false;
        dynamic_cast<win::TVirtualClock&>(win::Clock()).Advance(ModalDelay);
    }
};

TTakingObserver* Taking = nullptr;

class HeldMouseTaken : public vcl::test::VclTest {
protected:
    HeldMouseTaken() {
        StartXPLibrary();
        // A caret that never blinks: the twins' carets come and go with the focus at other times.
        FBlinkTime = GetCaretBlinkTime();
        SetCaretBlinkTime(24 * 3600 * 1000);
    }
    ~HeldMouseTaken() override {
        SetCaretBlinkTime(FBlinkTime);
        SetModalObserver(nullptr);
        if (FBox) FBox->Free();
        test::ReleaseModuleServices();
        FinishXPLibrary();
    }
    void SetUp() override {
        FBox = Create<TForm>(nullptr, TCustomForm::TNew{});
        FBox->SetBounds(700, 600, 160, 90);
        FBox->SetCaption("Error");
        auto* ok = Create<TButton>(FBox);
        ok->SetParent(FBox);
        ok->SetBounds(40, 30, 75, 25);
        ok->SetCancel(true);
        ok->SetModalResult(mrAbort);
        FObserver.Box = FBox;
        Taking = &FObserver;
        SetModalObserver(&FObserver);
    }

    // What the window holds, with the picture of the control whose scroll bar was pressed (all a
    // bar scrolls) painted afresh. A list scrolled by a line keeps the bits it moved, and the press
    // taken repaints some of them behind the modal form: the twins compare what the list shows,
    // not which of its pixels were moved and which drawn again.
    TState RepaintedStateOf(TCustomForm& form, const TTarget& target) {
        auto* control = dynamic_cast<TWinControl*>(Follow(form, target.Path));
        if (!control || !control->HandleAllocated()) return StateOf(form);
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        return StateOf(form, control->Handle());
    }
    // What the window holds, with the picture of the window, or of the part of it given.
    TState StateOf(TCustomForm& form, HWND pictured = nullptr) {
        TState state;
        RECT r{};
        GetWindowRect(pictured ? pictured : form.Handle(), &r);
        state.Origin = POINT{r.left, r.top};
        const int width = r.right - r.left, height = r.bottom - r.top;
        const std::vector<COLORREF> pixels = PixelsShown(r);
        // Plain pointers: this runs for every state of every press, over the whole window, in a
        // unit built without the optimiser (and checked on every access under the sanitizer).
        constexpr uint64_t Basis = 1469598103934665603ull, Prime = 1099511628211ull;
        state.Rows.assign(size_t(height), Basis);
        state.Columns.assign(size_t(width), Basis);
        uint64_t hash = Basis;
        const COLORREF* pixel = pixels.data();
        uint64_t* const columns = state.Columns.data();
        for (int y = 0; y < height; ++y) {
            uint64_t row = Basis;
            for (int x = 0; x < width; ++x, ++pixel) {
                hash = (hash ^ *pixel) * Prime;
                row = (row ^ *pixel) * Prime;
                columns[x] = (columns[x] ^ *pixel) * Prime;
            }
            state.Rows[size_t(y)] = row;
        }
        state.Picture = hash;
        state.Focus = NameOfWindow(GetFocus());
        state.ModalResult = form.ModalResult();
        ListProperties(form, state.Properties);
        state.Capture = NameOfWindow(GetCapture());
        ListScrolls(form, state.Scrolls);
        EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM data) -> BOOL {
            if (IsWindowVisible(hwnd)) *reinterpret_cast<std::string*>(data) += NameOfWindow(hwnd) + ";";
            return TRUE;
        }, reinterpret_cast<LPARAM>(&state.Shown));
        for (const int hook : {WH_MOUSE, WH_KEYBOARD, WH_GETMESSAGE, WH_CALLWNDPROC})
            if (win::HasHooks(hook)) state.Hooks += std::to_string(hook) + ";";
        for (const std::string& opened : FObserver.Opened) state.Opened += opened + ";";
        FObserver.Opened.clear();
        return state;
    }
    bool ShowPage(TCustomForm& form, const TTarget& target) {
        if (target.Page < 0) return false;
        auto* pages = dynamic_cast<TXPCustomPageControl*>(Follow(form, target.Path));
        EXPECT_TRUE(pages) << target.Name;
        if (pages) pages->SetActivePageIndex(target.Page);
        Pump();
        return true;
    }
    // Space, then a click, with what the window shows after each: Space first, as a person tries
    // a button again whose press was taken (the click would end a press left behind). The key
    // goes to the control, or for one that takes no keys (a label, a splitter) to the nearest
    // window around it that does, given the focus in both runs alike.
    void SpaceAndClick(TCustomForm& form, const TTarget& target, POINT at, std::vector<TState>& answers) {
        // The pointer over the control in both runs, so the same controls show hot.
        win::PostMouseMove(at);
        Pump();
        TControl* control = target.Path.empty() ? nullptr : Follow(form, target.Path);
        auto* focusable = dynamic_cast<TWinControl*>(control);
        for (TWinControl* c = control ? control->Parent() : nullptr; c && !(focusable && focusable->CanFocus()); c = c->Parent())
            focusable = c;
        if (focusable && focusable->CanFocus()) {
            focusable->SetFocus();
            Pump();
        }
        // An edit the focus came back to under the held button keeps the caret where the press
        // put it, one focused with the button up selects its text: End makes them alike. Not in
        // a list whose scroll bar was pressed: End would scroll both twins to the end alike.
        if (target.Bar < 0) Key(VK_END);
        Key(VK_SPACE);
        Settle();
        answers.push_back(target.Bar >= 0 ? RepaintedStateOf(form, target) : StateOf(form));
        ClickAt(at);
        Settle();
        answers.push_back(target.Bar >= 0 ? RepaintedStateOf(form, target) : StateOf(form));
    }
    // Each press starts from nothing dropped down (a list the last click opened would close under
    // the modal form in one run only) and no modal result chosen.
    void Neutral(TCustomForm& form) {
        Key(VK_ESCAPE);
        form.SetModalResult(mrNone);
        Settle();
    }
    // What the control does a moment later (a delayed refresh of what it shows) is done in both
    // runs before they are compared; a caret's blink and a hint are further off.
    void Settle() {
        FClock.Advance(SettleDelay);
        Pump();
    }
    // The timer that opens the box, or (Open false) does nothing, at the same time, so that both
    // runs see the clock at the same times.
    void ArmTimer(bool open) {
        FObserver.TimerDue = true;
        if (open) {
            SetTimer(nullptr, 0, ModalDelay, [](HWND, UINT, UINT_PTR id, DWORD) {
                KillTimer(nullptr, id);
                Taking->Box->ShowModal();
            });
        }
    }
    // The window, made and shown at the same date in both runs (a dialog offers dates from now).
    TCustomForm* MakeAtStart(const TWindowCase& window) {
        FClock.SetUtcNowMs(StartDate);
        TCustomForm* form = window.Make();
        form->Show();
        Pump();
        return form;
    }
    // Where the part of the scroll bar shows once the bar is where its press starts.
    POINT ReadyBar(TCustomForm& form, const TTarget& target) {
        auto* control = dynamic_cast<TWinControl*>(Follow(form, target.Path));
        EXPECT_TRUE(control && control->HandleAllocated()) << target.Name;
        if (!control || !control->HandleAllocated()) return target.At;
        EXPECT_TRUE(GetWindowLongW(control->Handle(), GWL_STYLE) & (target.Bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))
            << target.Name << " shows";
        ScrollToStart(control->Handle(), target.Bar, target.Part);
        Pump();
        return ScrollBarPoint(control->Handle(), target.Bar, target.Part);
    }
    // The run whose presses are never taken: a plain click and Space on each target, each after
    // what the press of a scroll bar's part does when let go at once (a state left empty for any
    // other target).
    std::vector<TState> PlainRun(const TWindowCase& window, std::vector<TTarget>& targets) {
        TCustomForm* form = MakeAtStart(window);
        targets = Plan(*form);
        Pump();
        std::vector<TState> states;
        for (const TTarget& target : targets) {
            if (ShowPage(*form, target)) {
                states.push_back(StateOf(*form));
                states.push_back(states.back());
                states.push_back(states.back());
                continue;
            }
            Neutral(*form);
            POINT at = PressPoint(*form, target);
            std::optional<TListRows> rows;
            if (target.Bar >= 0) {
                rows.emplace(Follow(*form, target.Path));
                at = ReadyBar(*form, target);
                // The press on a scroll bar acts at once: the twin presses there too and lets go.
                win::PostMouseMove(at);
                win::PostMouseButton(win::TMouseButton::Left, true, at);
                win::PostMouseButton(win::TMouseButton::Left, false, at);
                win::PostMouseMove(Elsewhere);
                Pump();
            }
            ArmTimer(false);
            FObserver.FireTimer();
            FClock.Advance(ReadingTime);
            Pump();
            states.push_back(target.Bar >= 0 ? RepaintedStateOf(*form, target) : TState{});
            SpaceAndClick(*form, target, at, states);
        }
        form->Free();
        Pump();
        return states;
    }
    void TakenRun(const TWindowCase& window, const std::vector<TTarget>& targets, const std::vector<TState>& plain) {
        TCustomForm* form = MakeAtStart(window);
        // The same walk through the pages lays them out as in the plain run.
        const std::vector<TTarget> twins = Plan(*form);
        Pump();
        std::vector<std::string> names, twinNames;
        for (const TTarget& t : targets) names.push_back(t.Name);
        for (const TTarget& t : twins) twinNames.push_back(t.Name);
        EXPECT_EQ(names, twinNames) << "the twin window shows the same controls";
        if (names == twinNames) TakeEach(window, *form, targets, plain);
        form->Free();
        Pump();
    }
    void TakeEach(const TWindowCase& window, TCustomForm& twin, const std::vector<TTarget>& targets,
                  const std::vector<TState>& plain) {
        TCustomForm* form = &twin;
        for (size_t i = 0; i < targets.size(); ++i) {
            const TTarget& target = targets[i];
            SCOPED_TRACE(std::string(window.Name) + ": " + target.Name);
            if (!target.Path.empty()) {
                TControl* control = Follow(*form, target.Path);
                ASSERT_TRUE(control) << "the twin window has the control";
                ASSERT_EQ(target.Name.substr(0, NameOf(control).size()), NameOf(control));
            }
            if (ShowPage(*form, target)) {
                ASSERT_TRUE(Alike(plain[3 * i], StateOf(*form), "the page shows"));
                continue;
            }
            Neutral(*form);
            FObserver.BoxOpened = FObserver.BoxEscaped = FObserver.EscapeSent = FObserver.EscapeIgnored = false;
            std::optional<TListRows> rows;
            if (target.Bar >= 0) rows.emplace(Follow(*form, target.Path));
            const POINT at = target.Bar >= 0 ? ReadyBar(*form, target) : PressPoint(*form, target);
            ArmTimer(true);
            win::PostMouseMove(at);
            win::PostMouseButton(win::TMouseButton::Left, true, at);
            // The held thumb dragged on, before the timer comes.
            if (target.Bar >= 0 && target.Part == TTarget::Thumb)
                win::PostMouseMove(target.Bar == SB_VERT ? POINT{at.x, at.y + ThumbDrag} : POINT{at.x + ThumbDrag, at.y});
            Pump();
            if (FObserver.TimerDue) {
                FObserver.FireTimer();
                Pump();
            }
            EXPECT_TRUE(FObserver.BoxOpened) << "the modal form opened";
            EXPECT_TRUE(FObserver.BoxEscaped) << "its first Escape closed it";
            win::PostMouseMove(Elsewhere);
            win::PostMouseButton(win::TMouseButton::Left, false, Elsewhere);
            Pump();
            EXPECT_EQ("none", NameOfWindow(GetCapture())) << "nothing holds the mouse after the release";
            // The twins part at the first difference: what follows would only repeat it.
            if (target.Bar >= 0) {
                ASSERT_TRUE(Alike(plain[3 * i], RepaintedStateOf(*form, target), "scrolled only as a press let go at once"));
            }
            std::vector<TState> answers;
            SpaceAndClick(*form, target, at, answers);
            ASSERT_TRUE(Alike(plain[3 * i + 1], answers[0], "answers Space as one never taken"));
            ASSERT_TRUE(Alike(plain[3 * i + 2], answers[1], "answers a click as one never taken"));
        }
    }
    testing::AssertionResult Alike(const TState& plain, const TState& taken, const char* what) {
        if (plain == taken) return testing::AssertionSuccess();
        const RECT differs = Differing(plain, taken, taken.Origin);
        const POINT middle{(differs.left + differs.right) / 2, (differs.top + differs.bottom) / 2};
        return testing::AssertionFailure()
               << what << "\n  plain: " << Describe(plain) << "\n  taken: " << Describe(taken) << "\n  first value apart: "
               << FirstDifference(plain.Properties, taken.Properties) << "\n  the pictures differ in " << differs.left << ","
               << differs.top << "-" << differs.right << "," << differs.bottom << " (" << NameOf(ControlAt(middle)) << ")";
    }
    void WalkWindow(const TWindowCase& window) {
        std::vector<TTarget> targets;
        const std::vector<TState> plain = PlainRun(window, targets);
        EXPECT_FALSE(targets.empty()) << window.Name << " has controls that take a press";
        TakenRun(window, targets, plain);
    }

    TForm* FBox = nullptr;
    TTakingObserver FObserver;
    UINT FBlinkTime = 0;
};

const TWindowCase Windows[] = {
    // The five tabs, each as its frame on a form of the panel's size.
    {"D-Items", FrameOnForm<TVelmoraFrame>},
    {"Documents", FrameOnForm<TDocumentManagerFrame>},
    {"Sourcing", FrameOnForm<TSourcingManagerFrame>},
    {"Inventory", FrameOnForm<TInventoryManagerFrame>},
    {"Admin", FrameOnForm<TWorkspaceAdminFrame>},
    // The module's dialogs.
    {"Document Revision Properties", [] { return Dialog<TEditDocumentRevisionDialog>(); }},
    {"New Document Revision", [] { return Dialog<TNewDocumentRevisionDialog>(); }},
    {"Document Folder Name", [] { return Dialog<TDocumentFolderNameDialog>(); }},
    {"Edit Category", [] { return Dialog<TEditCategoryDialog>(); }},
    {"D-Item Revision Properties", [] { return Dialog<TEditDItemRevisionDialog>(); }},
    {"New Revision", [] { return Dialog<TNewRevisionForm>(); }},
    {"Edit BOM Item", [] { return Dialog<TEditBOMItemDialog>(); }},
    {"Edit Parameter", [] { return Dialog<TEditParameterDialog>(); }},
    {"Edit Supplier", [] { return Dialog<TEditSupplierDialog>(); }},
    {"Edit Quote", [] { return Dialog<TEditQuoteDialog>(); }},
    {"Edit Source Relationship", [] { return Dialog<TEditSourceRelationshipDialog>(std::string()); }},
    {"Edit Inventory Item", [] { return Dialog<TEditInventoryItemDialog>(); }},
    {"Edit Location", [] { return Dialog<TEditLocationDialog>(); }},
    {"Edit Workspace", [] { return Dialog<TEditWorkspaceDialog>(); }},
};

// A window a test: each walks minutes under the sanitizer.
class HeldMouseTakenIn : public HeldMouseTaken, public testing::WithParamInterface<TWindowCase> {};

TEST_P(HeldMouseTakenIn, EveryControlAnswersAsBeforeOnceAModalFormTookItsPress) { WalkWindow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Windows, HeldMouseTakenIn, testing::ValuesIn(Windows),
                         [](const testing::TestParamInfo<TWindowCase>& info) { return test::TestNameOf(info.param.Name); });

}  // namespace held_mouse_taken
}  // namespace velmora
