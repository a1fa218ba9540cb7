/*
 * Gathers posted messages, input records, paint requests and timers in one queue and hands them
 * out singly as MSGs. FindQueue chooses the next by source, Take copies it out and removes it if
 * asked, and Peek joins the two and runs the WH_GETMESSAGE hooks. The message loops and the
 * GetMessage family retrieve through Peek; DispatchMessage then finds the target's method by its
 * handle. A window must be registered before it can be posted to or given timers and paints, and
 * unregistering drops what still waits for it. The shared state has no lock, so it belongs to one
 * thread.
 */
#include "platform/win/MessageQueue.h"

#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"
#include "platform/win/PumpStep.h"
#include "platform/win/WinUser.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <unistd.h>
#include <sys/syscall.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::win {
namespace {

// Hwnd and Id together identify a timer; Hwnd is nullptr for a thread timer. Due is an absolute
// tick, and Seq settles which of two timers due at the same tick goes first.
struct TTimer {
    HWND Hwnd;
    UINT_PTR Id;
    UINT Elapse;
    TIMERPROC Proc;
    uint64_t Due;
    uint64_t Seq;
};

struct TQueue {
    std::deque<MSG> Posted;
    // Records wait here uninterpreted until CookInput turns them into messages in CookedInput.
    std::deque<TInputRecord> RawInput;
    std::deque<MSG> CookedInput;
    TInputCooker Cooker;
    TPaintOrder PaintOrder;
    std::unordered_map<UINT, TPostedRelease> Counted;
    // Quit is a flag and not a queued message, so FindQueue can place it behind all matching
    // posted messages, even later ones.
    bool Quit = false;
    int QuitCode = 0;
    std::vector<HWND> PaintPending;
    std::vector<TTimer> Timers;
    // Shared ownership lets a running method outlive its own unregistration.
    std::unordered_map<HWND, std::shared_ptr<const TWndMethod>> Targets;
    uint64_t TimerSeq = 0;
    UINT_PTR LastThreadTimerId = 0;
    LONG LastMessageTime = 0;
    TIdleHandler Idle;
    TWaitSource WaitSource;
};

TQueue& Queue() {
    static TQueue queue;
    return queue;
}

// Only grows, and ResetMessageQueue leaves it alone, so a stale handle does not come to mean a new
// window. The first handle given out is 0x10004.
uintptr_t LastHandle = 0x10000;

// A null Hwnd accepts every target, -1 only messages without a window. Min and Max both 0 accept
// every message; otherwise the range includes both ends.
struct TFilter {
    HWND Hwnd = nullptr;
    UINT Min = 0;
    UINT Max = 0;

    bool MatchesTarget(HWND target) const {
        if (!Hwnd) return true;
        if (Hwnd == reinterpret_cast<HWND>(intptr_t(-1))) return target == nullptr;
        return target == Hwnd;
    }
    bool MatchesMessage(UINT message) const { return (Min == 0 && Max == 0) || (message >= Min && message <= Max); }
    bool Matches(HWND target, UINT message) const { return MatchesTarget(target) && MatchesMessage(message); }
};

// What to do on reaching a pending WM_QUIT.
enum class TQuitRule { Retrieve, StopAt, Ignore };

enum class TSource { Posted, Quit, Input, Paint, Timer };

// Cooks records until a message comes out or none are left; cooked messages are taken first.
void CookInput() {
    TQueue& q = Queue();
    // Stops as soon as something is cooked, so a later record is interpreted only after the
    // messages of earlier ones were taken. A record may yield no message, and then the next is
    // tried.
    while (q.CookedInput.empty() && !q.RawInput.empty()) {
        TInputRecord record = std::move(q.RawInput.front());
        q.RawInput.pop_front();
        // Without a cooker the record is dropped, not kept for later.
        if (!q.Cooker) continue;
        std::vector<MSG> messages;
        // A copy, since the cooker may be replaced through SetInputCooker while it runs.
        TInputCooker cooker = q.Cooker;
        cooker(record, messages);
        for (MSG& m : messages) {
            if (!m.time) m.time = record.Time;
            m.pt = record.Pt;
            q.CookedInput.push_back(m);
        }
    }
}

// The pending paint target that the filter accepts and that no other accepted one precedes.
std::optional<size_t> NextPaint(const TFilter& filter) {
    TQueue& q = Queue();
    std::optional<size_t> best;
    for (size_t i = 0; i < q.PaintPending.size(); ++i) {
        if (!filter.MatchesTarget(q.PaintPending[i])) continue;
        // Without a paint order the window that has waited longest wins, as the list is in order
        // of request.
        if (!best || (q.PaintOrder && q.PaintOrder(q.PaintPending[i], q.PaintPending[*best]))) best = i;
    }
    return best;
}

void ReleaseCounted(const MSG& m) {
    TQueue& q = Queue();
    auto it = q.Counted.find(m.message);
    if (it == q.Counted.end()) return;
    // Copied so that a release which unregisters its own message does not destroy the function
    // being run.
    TPostedRelease release = it->second;
    release(m);
}
struct TFound {
    TSource Source;
    size_t Index;
};

// Looks in the order posted, quit, input, paint, timer, so paints and timers wait while matching
// posted messages or input remain. The index found holds only until the queue next changes.
std::optional<TFound> FindQueue(const TFilter& filter, TQuitRule quitRule) {
    TQueue& q = Queue();
    for (size_t i = 0; i < q.Posted.size(); ++i)
        if (filter.Matches(q.Posted[i].hwnd, q.Posted[i].message)) return TFound{TSource::Posted, i};
    // The filter is not consulted: a pending quit is retrieved whatever message range was asked
    // for. StopAt leaves it in place for an outer loop, and Ignore looks past it.
    if (q.Quit && quitRule == TQuitRule::Retrieve) return TFound{TSource::Quit, 0};
    if (q.Quit && quitRule == TQuitRule::StopAt) return std::nullopt;
    CookInput();
    for (size_t i = 0; i < q.CookedInput.size(); ++i)
        if (filter.Matches(q.CookedInput[i].hwnd, q.CookedInput[i].message)) return TFound{TSource::Input, i};
    if (filter.MatchesMessage(WM_PAINT)) {
        if (std::optional<size_t> i = NextPaint(filter)) return TFound{TSource::Paint, *i};
    }
    if (filter.MatchesMessage(WM_TIMER)) {
        const uint64_t now = TickCountMs();
        std::optional<size_t> best;
        for (size_t i = 0; i < q.Timers.size(); ++i) {
            const TTimer& t = q.Timers[i];
            if (t.Due > now || !filter.MatchesTarget(t.Hwnd)) continue;
            // Earliest due first; at an equal tick, the timer that was set first.
            if (!best || t.Due < q.Timers[*best].Due || (t.Due == q.Timers[*best].Due && t.Seq < q.Timers[*best].Seq))
                best = i;
        }
        if (best) return TFound{TSource::Timer, *best};
    }
    return std::nullopt;
}

// Posted and input messages keep their own time; quit, paint and timer messages are made here and
// stamped with the present tick.
MSG Take(const TFound& found, bool remove) {
    TQueue& q = Queue();
    MSG msg;
    msg.time = DWORD(TickCountMs());
    switch (found.Source) {
        case TSource::Posted:
            msg = q.Posted[found.Index];
            if (remove) q.Posted.erase(q.Posted.begin() + ptrdiff_t(found.Index));
            break;
        case TSource::Input:
            msg = q.CookedInput[found.Index];
            if (remove) q.CookedInput.erase(q.CookedInput.begin() + ptrdiff_t(found.Index));
            break;
        case TSource::Quit:
            msg.message = WM_QUIT;
            msg.wParam = WPARAM(q.QuitCode);
            if (remove) q.Quit = false;
            break;
        case TSource::Paint:
            msg.hwnd = q.PaintPending[found.Index];
            msg.message = WM_PAINT;
            if (remove) q.PaintPending.erase(q.PaintPending.begin() + ptrdiff_t(found.Index));
            break;
        case TSource::Timer: {
            TTimer& t = q.Timers[found.Index];
            msg.hwnd = t.Hwnd;
            msg.message = WM_TIMER;
            msg.wParam = t.Id;
            msg.lParam = reinterpret_cast<LPARAM>(t.Proc);
            if (remove) {
                // Missed periods fold into this one; the timer keeps its phase.
                const uint64_t now = TickCountMs();
                // With Due 1000, Elapse 100 and now 1250 this adds (2 + 1) * 100, so the next is
                // due at 1300. SetTimer's lower limit keeps Elapse from being 0.
                t.Due += ((now - t.Due) / t.Elapse + 1) * t.Elapse;
            }
            break;
        }
    }
    return msg;
}

bool Peek(MSG& msg, const TFilter& filter, bool remove, TQuitRule quitRule) {
    std::optional<TFound> found = FindQueue(filter, quitRule);
    if (!found) return false;
    msg = Take(*found, remove);
    Queue().LastMessageTime = LONG(msg.time);
    // Hooks run after the message has left the queue and work on the caller's copy. When it is
    // only looked at, their change does not reach the queued original.
    if (HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&msg));
    return true;
}

std::optional<uint64_t> NextTimerDue(const TFilter& filter) {
    if (!filter.MatchesMessage(WM_TIMER)) return std::nullopt;
    std::optional<uint64_t> next;
    for (const TTimer& t : Queue().Timers)
        if (filter.MatchesTarget(t.Hwnd) && (!next || t.Due < *next)) next = t.Due;
    return next;
}

// Waits until a message the filter accepts can be retrieved; false when none ever can.
bool WaitFor(const TFilter& filter) {
    if (FindQueue(filter, TQuitRule::Retrieve)) return true;
    const std::optional<uint64_t> due = NextTimerDue(filter);
    const uint64_t now = TickCountMs();
    // A timer due at 1500 seen at 1200 gives 300, one already due gives 0, and no timer at all
    // gives UINT64_MAX, a wait without limit.
    const uint64_t timeout = due ? (*due > now ? *due - now : 0) : UINT64_MAX;
    TQueue& q = Queue();
    // A virtual clock is moved straight to the timer and the wait source is not asked.
    if (Clock().IsVirtual() && due) {
        Clock().Sleep(DWORD(std::min<uint64_t>(timeout, UINT32_MAX)));
        return true;
    }
    if (q.WaitSource) {
        TWaitSource source = q.WaitSource;
        // One wait only: true tells the caller to look again, not that a message is there.
        source(timeout);
        return true;
    }
    // With no timer and no wait source nothing can arrive from outside, so waiting would never
    // end.
    if (!due) return false;
    Clock().Sleep(DWORD(std::min<uint64_t>(timeout, UINT32_MAX)));
    return true;
}

TTimer* FindTimer(HWND hwnd, UINT_PTR id) {
    for (TTimer& t : Queue().Timers)
        if (t.Hwnd == hwnd && t.Id == id) return &t;
    return nullptr;
}

std::shared_ptr<const TWndMethod> TargetOf(HWND hwnd) {
    auto it = Queue().Targets.find(hwnd);
    return it == Queue().Targets.end() ? nullptr : it->second;
}

}  // namespace

HWND AllocateHandle() {
    LastHandle += 4;
    return reinterpret_cast<HWND>(LastHandle);
}

void RegisterMessageTarget(HWND hwnd, TWndMethod method) {
    if (!hwnd || !method) return;
    // Registering a handle again replaces its method; a call already running keeps the old one.
    Queue().Targets[hwnd] = std::make_shared<const TWndMethod>(std::move(method));
}

void UnregisterMessageTarget(HWND hwnd) {
    TQueue& q = Queue();
    if (!q.Targets.erase(hwnd)) return;
    std::vector<MSG> dropped;
    // Dropped messages are set aside and released only after both erasures, because a release is
    // foreign code that may post and so change the queue.
    std::erase_if(q.Posted, [&](const MSG& m) {
        if (m.hwnd != hwnd) return false;
        dropped.push_back(m);
        return true;
    });
    std::erase_if(q.CookedInput, [&](const MSG& m) { return m.hwnd == hwnd; });
    for (const MSG& m : dropped) ReleaseCounted(m);
    std::erase_if(q.Timers, [&](const TTimer& t) { return t.Hwnd == hwnd; });
    std::erase(q.PaintPending, hwnd);
}

bool IsMessageTarget(HWND hwnd) { return hwnd && Queue().Targets.count(hwnd) != 0; }

HWND AllocateHWnd(TWndMethod method) {
    HWND hwnd = AllocateHandle();
    RegisterMessageTarget(hwnd, std::move(method));
    return hwnd;
}

void DeallocateHWnd(HWND hwnd) { UnregisterMessageTarget(hwnd); }

void SetPaintPending(HWND hwnd, bool pending) {
    std::vector<HWND>& list = Queue().PaintPending;
    auto it = std::find(list.begin(), list.end(), hwnd);
    // A window is listed at most once, however often it asks, and only while it is a target.
    // Clearing works for any handle.
    if (pending && it == list.end() && IsMessageTarget(hwnd)) list.push_back(hwnd);
    if (!pending && it != list.end()) list.erase(it);
}

bool ProcessMessage() {
    MSG msg;
    // StopAt makes a pending quit look like an empty queue, and the flag stays set for the loop
    // outside to see.
    if (!Peek(msg, {}, true, TQuitRule::StopAt)) return false;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

namespace {

TPumpStep& PumpStep() {
    static TPumpStep step;
    return step;
}

}  // namespace

// Like the other setters of this kind, answers the previous value so that a caller can put it
// back.
TPumpStep SetPumpStep(TPumpStep step) { return std::exchange(PumpStep(), std::move(step)); }

void RunPumpStep() {
    // A copy: the step may set another (or none) while it runs.
    if (TPumpStep step = PumpStep()) step();
}

bool ProcessMessages() {
    while (ProcessMessage()) {
    }
    // Runs once the queue is drained, also when a quit stopped it.
    RunPumpStep();
    return !Queue().Quit;
}

void ProcessPaintMessages() {
    // Taking a paint clears its request first, so a handler that asks for another paint is served
    // again by this same loop.
    MSG msg;
    while (Peek(msg, {nullptr, WM_PAINT, WM_PAINT}, true, TQuitRule::Ignore)) DispatchMessage(&msg);
}

bool QuitPending() { return Queue().Quit; }

bool NextTimerDue(uint64_t& tick) {
    std::optional<uint64_t> due = NextTimerDue(TFilter{});
    // tick is left untouched when there is no timer. When there is one, the tick answered may
    // already be past.
    if (!due) return false;
    tick = *due;
    return true;
}

TIdleHandler SetIdleHandler(TIdleHandler handler) { return std::exchange(Queue().Idle, std::move(handler)); }

bool RunIdle() {
    // A copy, as the handler may replace itself. Without a handler the answer is true: no idle
    // work is left and the loop may wait.
    TIdleHandler idle = Queue().Idle;
    return idle ? idle() : true;
}

TLoopEnd RunNestedLoop(const std::function<bool()>& finished) {
    for (;;) {
        if (finished()) return TLoopEnd::Finished;
        if (ProcessMessage()) continue;
        // The flag is not cleared here, so each enclosing nested loop ends in turn until
        // RunMessageLoop clears it.
        if (QuitPending()) return TLoopEnd::Quit;
        // false means there is more idle work, so the loop goes round without waiting, checking
        // for messages in between.
        if (!RunIdle()) continue;
        // The idle handler may have met the condition since the last test, so it is asked again
        // before the loop is called starved.
        if (!WaitFor({})) return finished() ? TLoopEnd::Finished : TLoopEnd::Starved;
    }
}

int RunMessageLoop() {
    // -1 means the loop ended with nothing left to wait for, not by a quit.
    if (RunNestedLoop([] { return false; }) != TLoopEnd::Quit) return -1;
    TQueue& q = Queue();
    q.Quit = false;
    return q.QuitCode;
}

TWaitSource SetWaitSource(TWaitSource source) { return std::exchange(Queue().WaitSource, std::move(source)); }

void ResetMessageQueue() {
    TQueue& q = Queue();
    // Moved out first, so a release that posts does not disturb this loop; what it posts is
    // discarded with the rest.
    std::deque<MSG> posted = std::move(q.Posted);
    for (const MSG& m : posted)
        if (m.hwnd) ReleaseCounted(m);
    // The window system's cooker, paint order and counted messages are set-up, not contents.
    TInputCooker cooker = std::move(q.Cooker);
    TPaintOrder order = std::move(q.PaintOrder);
    auto counted = std::move(q.Counted);
    // Targets, timers, the idle handler and the wait source go as well, so windows must register
    // again.
    q = TQueue();
    q.Cooker = std::move(cooker);
    q.PaintOrder = std::move(order);
    q.Counted = std::move(counted);
}

void PostInputRecord(TInputRecord record) {
    if (!record.Time) record.Time = DWORD(TickCountMs());
    Queue().RawInput.push_back(std::move(record));
}

TInputCooker SetInputCooker(TInputCooker cooker) { return std::exchange(Queue().Cooker, std::move(cooker)); }

// A pending quit counts as waiting. The search may cook raw input on the way, but nothing is
// removed.
bool MessageWaiting() { return FindQueue(TFilter{}, TQuitRule::Retrieve).has_value(); }

// Counts raw records uncooked, so it can answer true for input that later yields no message.
bool InputPending() { return !Queue().RawInput.empty() || !Queue().CookedInput.empty(); }

TPaintOrder SetPaintOrder(TPaintOrder paintsBefore) {
    return std::exchange(Queue().PaintOrder, std::move(paintsBefore));
}

bool PaintPending(HWND hwnd) {
    const auto& list = Queue().PaintPending;
    return std::find(list.begin(), list.end(), hwnd) != list.end();
}

bool AnyPaintPending() { return !Queue().PaintPending.empty(); }

void RegisterCountedMessage(UINT message, TPostedRelease release) {
    if (release) Queue().Counted[message] = std::move(release);
}

void UnregisterCountedMessage(UINT message) { Queue().Counted.erase(message); }

}  // namespace velmora::win

using namespace velmora::win;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and queues a message for the thread, which DispatchMessage drops as
    // it has no target.
    if (hwnd && !IsMessageTarget(hwnd)) return FALSE;
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = DWORD(TickCountMs());
    Queue().Posted.push_back(msg);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (threadId != GetCurrentThreadId()) return FALSE;
    return PostMessage(nullptr, message, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // Every top-level window and hidden message window, in creation order; a handler may end
        // targets, so the list is taken first and each is looked up again.
        std::vector<HWND> targets;
        for (const auto& [h, method] : Queue().Targets)
            if (!IsWindow(h) || !(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) targets.push_back(h);
        // Handles are given out in rising order, so sorting by handle gives the order of creation
        // that the unordered map lacks.
        std::sort(targets.begin(), targets.end(), std::less<>());
        for (HWND h : targets) SendMessage(h, message, wParam, lParam);
        return 0;
    }
    // Held before the hooks run, so the message still reaches this method if a hook unregisters
    // the window.
    std::shared_ptr<const TWndMethod> method = TargetOf(hwnd);
    if (!method) return 0;
    if (HasHooks(WH_CALLWNDPROC)) {
        // A copy for the hooks to read: the method below gets the original arguments whatever they
        // change.
        CWPSTRUCT cwp{lParam, wParam, message, hwnd};
        CallHooks(WH_CALLWNDPROC, HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
    }
    return (*method)(hwnd, message, wParam, lParam);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // -1 stands for failure, here and when nothing can ever arrive. It is not FALSE, so a caller's
    // loop must test for it separately.
    if (!msg) return -1;
    const TFilter filter{hwnd, filterMin, filterMax};
    for (;;) {
        if (Peek(*msg, filter, true, TQuitRule::Retrieve)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!WaitFor(filter)) return -1;
    }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    // Only the PM_REMOVE bit is looked at; other bits have no effect.
    return Peek(*msg, {hwnd, filterMin, filterMax}, (removeMsg & PM_REMOVE) != 0, TQuitRule::Retrieve) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the procedure of a live timer: lParam is not trusted as a code address.
        TTimer* timer = FindTimer(msg->hwnd, msg->wParam);
        if (!timer || reinterpret_cast<LPARAM>(timer->Proc) != msg->lParam) return 0;
        // Copied out because the procedure may set or kill timers, which can move or remove the
        // entry; timer is not used after the call.
        TIMERPROC proc = timer->Proc;
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Held for the length of the call, so a window may unregister itself in its own handler.
    std::shared_ptr<const TWndMethod> method = TargetOf(msg->hwnd);
    return method ? (*method)(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    Queue().Quit = true;
    // A second call before the quit is taken replaces the code.
    Queue().QuitCode = exitCode;
}

BOOL WaitMessage() { return WaitFor({}) ? TRUE : FALSE; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc) {
    TQueue& q = Queue();
    if (hwnd && !IsMessageTarget(hwnd)) return 0;
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const uint64_t due = TickCountMs() + elapse;
    // Setting a timer that exists restarts it with the new period and procedure. A null window
    // with id 0 always makes a new one.
    TTimer* timer = (hwnd || idEvent) ? FindTimer(hwnd, idEvent) : nullptr;
    if (!timer) {
        // A new thread timer gets an id chosen here, not the caller's, so the caller must keep the
        // answer for KillTimer.
        UINT_PTR id = hwnd ? idEvent : ++q.LastThreadTimerId;
        while (!hwnd && FindTimer(nullptr, id)) id = ++q.LastThreadTimerId;
        q.Timers.push_back({hwnd, id, elapse, timerFunc, due, 0});
        timer = &q.Timers.back();
    }
    timer->Elapse = elapse;
    timer->Proc = timerFunc;
    timer->Due = due;
    // Renewed on each set, which puts a restarted timer behind others due at the same tick.
    timer->Seq = ++q.TimerSeq;
    // A window's timer may have id 0, but 0 means failure, so 1 is answered; KillTimer still needs
    // the 0.
    return hwnd ? (timer->Id ? timer->Id : 1) : timer->Id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent) {
    auto& timers = Queue().Timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const TTimer& t) { return t.Hwnd == hwnd && t.Id == idEvent; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}

// The kernel's id of the calling thread, the only one PostThreadMessage accepts.
DWORD GetCurrentThreadId() { return DWORD(::syscall(SYS_gettid)); }

// Peek sets this even when the message is only looked at and stays queued.
LONG GetMessageTime() { return Queue().LastMessageTime; }
