#pragma once
// The one message queue of the UI thread: posted and sent messages, timers, paint requests and
// the loops that pump them. Everything runs on that one thread (nothing starts another).
//
// Retrieval order, as the system's: posted messages (first in, first out), then WM_QUIT once
// PostQuitMessage asked for it, then input (mouse and keyboard, in arrival order), then WM_PAINT
// for targets marked as needing paint (in paint order), then WM_TIMER for the due timer with the
// earliest due time (creation order among equals).
//
// Input: the backend queues raw input records; the window system's cooker turns the record at
// the head of the line into the messages it becomes only when a retrieval reaches it, so capture,
// focus and key state are those of that moment. GetMessage and
// PeekMessage filter by target (nil: all; HWND(-1): thread messages only) and by message range
// (0, 0: all); WM_QUIT is retrieved whatever the range.
//
// Timers: a timer due again fires once however many periods were missed and keeps its phase
// (due + n * period). WM_TIMER carries the TIMERPROC in lParam; DispatchMessage calls it only
// for a live timer with that procedure.
//
// Waiting: WaitMessage returns at once while anything can be retrieved. Otherwise, on the
// virtual clock it advances time to the next due timer; on the real clock it sleeps until then,
// or lets the installed wait source (the windowing backend) wait for outside input. When no
// timer exists and no wait source is installed nothing can ever arrive: WaitMessage then answers
// FALSE instead of hanging, GetMessage answers -1, and the loops end as starved.
#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD time);

// nil hwnd posts a thread message. FALSE for a handle that is not a message target.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the target's procedure at once, also from inside another message's handling; 0 for a
// handle that is not a target. HWND_BROADCAST sends to every top-level window and every hidden
// message window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// 0 for WM_QUIT, -1 when nothing can ever arrive, else nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Character messages come from the input backend already; nothing to translate.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
// A timer of hwnd (replacing its timer of the same id) or, for nil hwnd, a thread timer with a
// new id (or the existing one when idEvent names one). Answers the id, 0 when hwnd is no target.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc);
BOOL KillTimer(HWND hwnd, UINT_PTR idEvent);
DWORD GetCurrentThreadId();
// The post time of the message last retrieved.
LONG GetMessageTime();

namespace velmora::win {

// What a target does with a message: its window procedure, possibly a bound method.
using TWndMethod = std::function<LRESULT(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;

// A handle value not handed out before (windows and hidden message targets share them).
HWND AllocateHandle();
// Makes hwnd a message target with this procedure, replacing the one it had.
void RegisterMessageTarget(HWND hwnd, TWndMethod method);
// Ends a target: its timers, posted messages and paint request go with it.
void UnregisterMessageTarget(HWND hwnd);
bool IsMessageTarget(HWND hwnd);
// A hidden message target (the runtime's AllocateHWnd) and its end.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND hwnd);

// Marks a target as needing paint, or clears the mark. The queue clears it when it hands out
// the WM_PAINT, so a target that does not paint is not asked again until marked again.
void SetPaintPending(HWND hwnd, bool pending);

// Dispatches one retrievable message (WM_QUIT stays queued): false when there was none or
// WM_QUIT is next.
bool ProcessMessage();
// Dispatches everything retrievable, including messages posted meanwhile and due timers;
// false when it stopped at WM_QUIT, which stays queued for the loop that ends on it.
bool ProcessMessages();
// Dispatches only WM_PAINT messages.
void ProcessPaintMessages();
// True while a WM_QUIT waits to be retrieved.
bool QuitPending();
// True while any message could be retrieved now: posted, input, paint, a timer due or WM_QUIT,
// for any window. A nested loop's filter may leave such messages waiting while it waits.
bool MessageWaiting();
// The tick count at which the earliest timer is due; false when there is no timer.
bool NextTimerDue(uint64_t& tick);

// Runs when the queue is empty: true when it has no more idle work (the loop then waits),
// false to be called again before waiting.
using TIdleHandler = std::function<bool()>;
TIdleHandler SetIdleHandler(TIdleHandler handler);
bool RunIdle();

enum class TLoopEnd { Finished, Quit, Starved };
// Pumps messages, the idle step and waits until finished() answers true (Finished), WM_QUIT
// is next (Quit; it stays queued for the outer loop) or nothing can ever arrive (Starved).
TLoopEnd RunNestedLoop(const std::function<bool()>& finished);
// The main loop: until WM_QUIT (answers its exit code) or starved (answers -1).
int RunMessageLoop();

// Blocks until outside input arrives (the backend posts it) or timeoutMs passes (UINT64_MAX:
// no limit); used by WaitMessage on the real clock.
using TWaitSource = std::function<void(uint64_t timeoutMs)>;
TWaitSource SetWaitSource(TWaitSource source);

// Drops every message, timer, target, paint mark, input record and quit request (a fresh start
// for tests); the references of counted posted parameters are released. The input cooker, the
// paint order and the counted-message registrations stay.
void ResetMessageQueue();

// ---- Input ----

// One event of outside input, as the backend reports it; what Kind and the data mean is the
// cooker's business.
struct TInputRecord {
    UINT Kind = 0;
    WPARAM Data1 = 0;
    LPARAM Data2 = 0;
    POINT Pt;
    DWORD Time = 0;
    std::u16string Text;
};
// Queues a record (Time is set to the tick count when 0).
void PostInputRecord(TInputRecord record);
// Turns one record into the messages it delivers (none when it is swallowed). Messages come out
// one by one before the next record is cooked.
using TInputCooker = std::function<void(const TInputRecord& record, std::vector<MSG>& messages)>;
TInputCooker SetInputCooker(TInputCooker cooker);
// True while records or cooked messages wait.
bool InputPending();

// ---- Paint order ----

// Decides which of two targets marked for paint gets WM_PAINT first (a parent before its
// children); without one, marking order decides.
using TPaintOrder = std::function<bool(HWND first, HWND second)>;
TPaintOrder SetPaintOrder(TPaintOrder paintsBefore);
bool PaintPending(HWND hwnd);
bool AnyPaintPending();

// ---- Counted posted parameters ----

// Messages of this number carry a counted reference in their parameters: the poster took it and
// the handler takes it over. When the queue drops such a message unhandled because its target
// is gone, it calls release with the message. PostMessage answering FALSE leaves the reference
// with the poster.
using TPostedRelease = std::function<void(const MSG& msg)>;
void RegisterCountedMessage(UINT message, TPostedRelease release);
void UnregisterCountedMessage(UINT message);

}  // namespace velmora::win
