/*
 * Runs the message queue on a virtual clock that starts at 1000 ms, so timers, waits and nested
 * loops give exact tick counts without real waiting; one case swaps in the real clock. A test
 * posts messages or marks paints, moves the clock or lets a wait move it, pumps the queue, and
 * compares the log its targets wrote. Together the cases fix the order of retrieval: posted
 * messages go before a quit, input, paints and timers, and a quit goes before paints.
 */
#include "platform/win/MessageQueue.h"
#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora::win;

// Records what each target receives as "name:message:wParam" texts.
class MessageQueueTest : public ::testing::Test {
protected:
    // The queue outlives a test, so it is emptied on both sides. FClock is a member, so the
    // virtual clock is already installed here and still installed when the destructor's body runs.
    MessageQueueTest() { ResetMessageQueue(); }
    ~MessageQueueTest() override { ResetMessageQueue(); }

    HWND Target(const std::string& name) {
        return AllocateHWnd([this, name](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            Log.push_back(name + ":" + std::to_string(message) + ":" + std::to_string(wParam));
            return 0;
        });
    }
    // Reading empties the log, so each check sees only what came since the one before.
    std::string Received() {
        std::string out;
        for (const auto& entry : Log) out += (out.empty() ? "" : " ") + entry;
        Log.clear();
        return out;
    }

    TVirtualClockScope FClock{1000};
    std::vector<std::string> Log;
};

const std::string Timer = std::to_string(WM_TIMER);

TEST_F(MessageQueueTest, TimersFireInDueOrderWithoutSleeping) {
    HWND hwnd = Target("w");
    SetTimer(hwnd, 30, 30, nullptr);
    SetTimer(hwnd, 10, 10, nullptr);
    SetTimer(hwnd, 20, 20, nullptr);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ("", Received());
    // At 1030 all three are overdue, and they come by due time (1010, 1020, 1030), not in the
    // order they were set. Timer 10 has missed two more periods but fires once.
    FClock.Advance(30);
    ProcessMessages();
    EXPECT_EQ("w:" + Timer + ":10 w:" + Timer + ":20 w:" + Timer + ":30", Received());
    EXPECT_EQ(1030u, GetTickCount());
}

TEST_F(MessageQueueTest, TimersDueTogetherFireInCreationOrderAndResettingMovesOneBack) {
    HWND hwnd = Target("w");
    SetTimer(hwnd, 1, 50, nullptr);
    SetTimer(hwnd, 2, 50, nullptr);
    SetTimer(hwnd, 3, 50, nullptr);
    SetTimer(hwnd, 1, 50, nullptr);  // replaced: reset and now the newest
    FClock.Advance(50);
    ProcessMessages();
    EXPECT_EQ("w:" + Timer + ":2 w:" + Timer + ":3 w:" + Timer + ":1", Received());
}

TEST_F(MessageQueueTest, PeriodicTimerFiresEveryPeriodAndFoldsMissedOnes) {
    HWND hwnd = Target("w");
    SetTimer(hwnd, 7, 10, nullptr);
    int fired = 0;
    for (int i = 0; i < 5; ++i) {
        FClock.Advance(10);
        ProcessMessages();
        fired += int(Log.size());
        Log.clear();
    }
    EXPECT_EQ(5, fired);
    // 35 ms at once: one WM_TIMER, and the timer keeps its phase (next due at +40).
    FClock.Advance(35);
    ProcessMessages();
    EXPECT_EQ("w:" + Timer + ":7", Received());
    // The clock went from 1050 to 1085, past 1060, 1070 and 1080, which became one message. The
    // next due time is 1090, so 1089 brings nothing and 1090 one more.
    FClock.Advance(4);
    ProcessMessages();
    EXPECT_EQ("", Received());
    FClock.Advance(1);
    ProcessMessages();
    EXPECT_EQ("w:" + Timer + ":7", Received());
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7));
    FClock.Advance(100);
    ProcessMessages();
    EXPECT_EQ("", Received());
}

// A timer procedure is a plain function that can capture nothing, so its record is global and each
// test that uses it clears it first.
std::vector<UINT_PTR> ProcFired;
void RecordingTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time) {
    EXPECT_EQ(WM_TIMER, message);
    EXPECT_EQ(nullptr, hwnd);
    EXPECT_EQ(GetTickCount(), time);
    ProcFired.push_back(id);
}

TEST_F(MessageQueueTest, ThreadTimersCallTheirProcedureWithTheirOwnIds) {
    ProcFired.clear();
    const UINT_PTR a = SetTimer(nullptr, 0, 20, RecordingTimerProc);
    const UINT_PTR b = SetTimer(nullptr, 0, 5, RecordingTimerProc);  // raised to 10 ms
    ASSERT_NE(0u, a);
    ASSERT_NE(a, b);
    // Naming an existing thread timer resets it instead of making another.
    EXPECT_EQ(a, SetTimer(nullptr, a, 20, RecordingTimerProc));
    FClock.Advance(10);
    ProcessMessages();
    // Now a and b are both due at 1020. b comes first because setting a again moved it behind b.
    FClock.Advance(10);
    ProcessMessages();
    EXPECT_EQ((std::vector<UINT_PTR>{b, b, a}), ProcFired);
}

TEST_F(MessageQueueTest, DispatchCallsOnlyTheProcedureOfALiveTimer) {
    ProcFired.clear();
    const UINT_PTR id = SetTimer(nullptr, 0, 10, RecordingTimerProc);
    MSG forged;
    forged.message = WM_TIMER;
    forged.wParam = id;
    forged.lParam = reinterpret_cast<LPARAM>(&ProcFired);  // not a procedure
    // The id is that of a live timer, but lParam is not its procedure. Dispatch has to check the
    // pair before it calls anything, or it would jump into data.
    DispatchMessage(&forged);
    FClock.Advance(10);
    MSG real;
    ASSERT_TRUE(PeekMessage(&real, nullptr, 0, 0, PM_REMOVE));
    // The message has left the queue already, so killing the timer cannot withdraw it; dispatch
    // itself must find that the timer is gone.
    KillTimer(nullptr, id);
    DispatchMessage(&real);
    EXPECT_TRUE(ProcFired.empty());
}

TEST_F(MessageQueueTest, WaitMessageOnTheVirtualClockAdvancesToTheNextTimer) {
    HWND hwnd = Target("w");
    SetTimer(hwnd, 1, 250, nullptr);
    SetTimer(hwnd, 2, 100, nullptr);
    // With nothing queued, the wait moves the clock to the nearest due time, 1100, and not to
    // 1250.
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(1100u, GetTickCount());
    ProcessMessages();
    EXPECT_EQ("w:" + Timer + ":2", Received());
    // A posted message is there at once: no time passes.
    PostMessage(hwnd, WM_USER, 5, 0);
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(1100u, GetTickCount());
    ProcessMessages();
    // Timer 2 repeats, so its next due time, 1200, still comes before timer 1's 1250.
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(1200u, GetTickCount());
}

TEST_F(MessageQueueTest, WaitingWhenNothingCanArriveAnswersInsteadOfHanging) {
    Target("w");
    // No message, no timer and a clock that only moves by hand: nothing could end this wait, so
    // each kind of wait reports that in its own way and leaves the time alone.
    EXPECT_FALSE(WaitMessage());
    MSG msg;
    // -1 is not FALSE, so a loop that tests only for zero would run on with no message in msg.
    EXPECT_EQ(-1, GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(TLoopEnd::Starved, RunNestedLoop([] { return false; }));
    EXPECT_EQ(-1, RunMessageLoop());
    EXPECT_EQ(1000u, GetTickCount());
}

TEST_F(MessageQueueTest, GetMessageWaitsForItsTimerAndEndsOnQuit) {
    HWND hwnd = Target("w");
    SetTimer(hwnd, 3, 40, nullptr);
    MSG msg;
    ASSERT_EQ(TRUE, GetMessage(&msg, hwnd, 0, 0));
    EXPECT_EQ(WM_TIMER, msg.message);
    EXPECT_EQ(3u, msg.wParam);
    EXPECT_EQ(1040u, GetTickCount());
    PostQuitMessage(4);
    // FALSE marks the quit, with the exit code in wParam. Taking it clears the pending state.
    ASSERT_EQ(FALSE, GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(WM_QUIT, msg.message);
    EXPECT_EQ(4u, msg.wParam);
    EXPECT_FALSE(QuitPending());
}

TEST_F(MessageQueueTest, PeekMessageFiltersByTargetAndRange) {
    HWND a = Target("a");
    HWND b = Target("b");
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER + 1, 2, 0);
    PostMessage(nullptr, WM_APP, 3, 0);
    PostMessage(a, WM_USER + 2, 4, 0);
    MSG msg;
    // PM_NOREMOVE leaves the message in place, which is why b still receives it further down.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(2u, msg.wParam);
    ASSERT_TRUE(PeekMessage(&msg, a, WM_USER + 2, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(4u, msg.wParam);
    // A window handle of -1 selects messages posted to no window, here only the one with wParam 3.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
    EXPECT_EQ(nullptr, msg.hwnd);
    EXPECT_FALSE(PeekMessage(&msg, a, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_REMOVE));
    // The rest in posting order.
    ProcessMessages();
    EXPECT_EQ("a:1024:1 b:1025:2", Received());
    // WM_QUIT comes whatever the range asks for.
    PostQuitMessage(0);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(WM_QUIT, msg.message);
}

TEST_F(MessageQueueTest, PostingToAnUnknownOrEndedTargetFailsAndEndingDropsItsWork) {
    HWND a = Target("a");
    HWND b = Target("b");
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x5), WM_USER, 0, 0));
    EXPECT_EQ(0u, SetTimer(reinterpret_cast<HWND>(0x5), 1, 10, nullptr));
    EXPECT_EQ(0, SendMessage(reinterpret_cast<HWND>(0x5), WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId() + 1, WM_USER, 0, 0));
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER, 2, 0);
    SetTimer(a, 1, 10, nullptr);
    SetPaintPending(a, true);
    // Ending a target drops its posted message, its timer and its paint mark at once, while b's
    // message stays.
    DeallocateHWnd(a);
    EXPECT_FALSE(IsMessageTarget(a));
    FClock.Advance(10);
    ProcessMessages();
    EXPECT_EQ("b:1024:2", Received());
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    // The next handle differs from the ended one, so a stale copy of `a` does not name the new
    // target.
    EXPECT_NE(a, AllocateHandle());
}

TEST_F(MessageQueueTest, SendMessageIsReentrantDuringDispatch) {
    // Both handles are declared first because each closure sends to the other's window.
    HWND a = nullptr, b = nullptr;
    std::string trace;
    a = AllocateHWnd([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        trace += "a" + std::to_string(wParam) + "(";
        LRESULT r = wParam > 0 ? SendMessage(b, message, wParam - 1, 0) + 1 : 100;
        trace += ")";
        return r;
    });
    b = AllocateHWnd([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        trace += "b" + std::to_string(wParam) + "(";
        LRESULT r = wParam > 0 ? SendMessage(a, message, wParam - 1, 0) + 10 : 200;
        trace += ")";
        return r;
    });
    PostMessage(a, WM_USER, 3, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // b0 returns 200, a1 adds 1, b2 adds 10 and a3 adds 1, so the nested results come back as 212.
    EXPECT_EQ(200 + 1 + 10 + 1, DispatchMessage(&msg));
    EXPECT_EQ("a3(b2(a1(b0())))", trace);
}

TEST_F(MessageQueueTest, NestedLoopRunsUntilItsFlagWhileTheOuterMessageWaits) {
    HWND hwnd = Target("w");
    bool closed = false;
    // Starts with a value other than the expected one, so a nested loop that never ran would fail
    // the check.
    TLoopEnd nestedEnd = TLoopEnd::Starved;
    HWND modal = AllocateHWnd([&](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            SetTimer(self, 9, 500, nullptr);
            PostMessage(hwnd, WM_USER, 1, 0);
            // The handler does not return until the flag is set, so the outer loop's dispatch
            // stays on the stack while this loop serves the whole queue.
            nestedEnd = RunNestedLoop([&] { return closed; });
            Log.push_back("modal done at " + std::to_string(GetTickCount()));
        } else if (message == WM_TIMER) {
            // Timers repeat. Left alive, this one would keep giving the outer loop work, and that
            // loop's condition never turns true, so it would not end.
            KillTimer(self, 9);
            closed = true;
        }
        return 0;
    });
    PostMessage(modal, WM_USER, 0, 0);
    PostMessage(hwnd, WM_USER, 2, 0);
    EXPECT_EQ(TLoopEnd::Starved, RunNestedLoop([] { return false; }));
    EXPECT_EQ(TLoopEnd::Finished, nestedEnd);
    // Inside the modal loop the queue went on: the message posted after it, then the one
    // posted from inside, then virtual time ran to the closing timer.
    EXPECT_EQ("w:1024:2 w:1024:1 modal done at 1500", Received());
}

TEST_F(MessageQueueTest, QuitEndsTheNestedLoopAndStaysForTheMainLoop) {
    HWND hwnd = Target("w");
    TLoopEnd nestedEnd = TLoopEnd::Finished;
    HWND modal = AllocateHWnd([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        PostQuitMessage(7);
        // The condition never holds; the quit alone ends this loop. It stays pending, so
        // RunMessageLoop also ends and returns its 7.
        nestedEnd = RunNestedLoop([] { return false; });
        return 0;
    });
    PostMessage(modal, WM_USER, 0, 0);
    PostMessage(hwnd, WM_USER, 1, 0);
    EXPECT_EQ(7, RunMessageLoop());
    EXPECT_EQ(TLoopEnd::Quit, nestedEnd);
    // Messages posted before the quit are still handled.
    EXPECT_EQ("w:1024:1", Received());
    EXPECT_FALSE(QuitPending());
}

TEST_F(MessageQueueTest, ProcessMessagesStopsAtQuitAndLeavesIt) {
    HWND hwnd = Target("w");
    PostMessage(hwnd, WM_USER, 1, 0);
    PostQuitMessage(3);
    PostMessage(hwnd, WM_USER, 2, 0);
    SetPaintPending(hwnd, true);
    // Both posted messages come before the quit, even the one posted after it, but the marked
    // paint does not. FALSE tells the caller that a quit is waiting.
    EXPECT_FALSE(ProcessMessages());
    EXPECT_EQ("w:1024:1 w:1024:2", Received());
    EXPECT_TRUE(QuitPending());
    EXPECT_EQ(3, RunMessageLoop());
}

TEST_F(MessageQueueTest, PaintComesAfterPostedMessagesAndThePaintPumpTakesNothingElse) {
    HWND a = Target("a");
    HWND b = Target("b");
    const std::string paint = std::to_string(WM_PAINT);
    PostMessage(a, WM_USER, 1, 0);
    SetPaintPending(b, true);
    SetPaintPending(a, true);
    // A mark is a state and not a count: marked twice, a is painted once.
    SetPaintPending(a, true);
    PostMessage(b, WM_PAINT, 2, 0);
    SetTimer(a, 5, 10, nullptr);
    FClock.Advance(10);
    // The posted WM_PAINT (wParam 2) comes first, then the marks in the order they were set. The
    // user message and the due timer stay for the full pump.
    ProcessPaintMessages();
    EXPECT_EQ("b:" + paint + ":2 b:" + paint + ":0 a:" + paint + ":0", Received());
    ProcessMessages();
    EXPECT_EQ("a:1024:1 a:" + Timer + ":5", Received());
    // Asked once per mark; cleared marks are not painted.
    SetPaintPending(a, true);
    SetPaintPending(a, false);
    ProcessMessages();
    EXPECT_EQ("", Received());
}

TEST_F(MessageQueueTest, IdleStepRunsWhenTheQueueIsEmptyUntilItIsDone) {
    HWND hwnd = Target("w");
    int idleCalls = 0;
    // Returning true means no idle work is left. The first two calls return false, so the loop
    // calls again, handling the message posted by the second call before the third.
    SetIdleHandler([&] {
        ++idleCalls;
        if (idleCalls == 2) PostMessage(hwnd, WM_USER, 9, 0);
        return idleCalls >= 3;
    });
    bool done = false;
    SetTimer(AllocateHWnd([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
                 done = true;
                 return 0;
             }),
             1, 100, nullptr);
    EXPECT_EQ(TLoopEnd::Finished, RunNestedLoop([&] { return done; }));
    // Called again while it has work left, then the loop waits for the timer that ends it.
    EXPECT_EQ(3, idleCalls);
    EXPECT_EQ("w:1024:9", Received());
    EXPECT_EQ(1100u, GetTickCount());
}

TEST_F(MessageQueueTest, RealClockWaitsThroughTheWaitSource) {
    TRealClock realClock;
    // Hides the fixture's virtual clock for this test. As a local it ends before FClock, which
    // keeps the scopes in order.
    TClockScope real(realClock);
    HWND hwnd = Target("w");
    std::vector<uint64_t> timeouts;
    // On the real clock the queue hands the waiting to this function, with the milliseconds until
    // the next timer. Its post is what gives WaitMessage something to report.
    SetWaitSource([&](uint64_t timeout) {
        timeouts.push_back(timeout);
        PostMessage(hwnd, WM_USER, 1, 0);  // input arrived
    });
    EXPECT_TRUE(WaitMessage());
    ASSERT_EQ(1u, timeouts.size());
    // Without a timer there is no limit to the wait, which is passed as the largest value.
    EXPECT_EQ(UINT64_MAX, timeouts[0]);
    // A message waiting: the source is not asked.
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(1u, timeouts.size());
    ProcessMessages();
    SetTimer(hwnd, 1, 60000, nullptr);
    EXPECT_TRUE(WaitMessage());
    ASSERT_EQ(2u, timeouts.size());
    // The wide lower bound allows for real time passing between SetTimer and the wait.
    EXPECT_GT(timeouts[1], 50000u);
    EXPECT_LE(timeouts[1], 60000u);
}

TEST_F(MessageQueueTest, InputComesAfterPostedMessagesAndIsCookedOnlyWhenReached) {
    HWND hwnd = Target("w");
    std::string state = "before";
    std::vector<std::string> cookedIn;
    // Turns one raw record into any number of messages: a count of 2 gives 'a' and 'b' (97 and
    // 98), and kind 0 gives none.
    TInputCooker previous = SetInputCooker([&](const TInputRecord& r, std::vector<MSG>& out) {
        cookedIn.push_back(state);
        if (r.Kind == 0) return;  // swallowed
        for (WPARAM i = 0; i < r.Data1; ++i) {
            MSG m;
            m.hwnd = hwnd;
            m.message = WM_CHAR;
            m.wParam = 'a' + i;
            out.push_back(m);
        }
    });
    auto record = [](UINT kind, WPARAM count) {
        TInputRecord r;
        r.Kind = kind;
        r.Data1 = count;
        return r;
    };
    PostInputRecord(record(1, 2));
    PostInputRecord(record(0, 0));
    PostInputRecord(record(1, 1));
    PostMessage(hwnd, WM_USER, 1, 0);
    EXPECT_TRUE(InputPending());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_USER, msg.message);  // posted first, although queued last
    EXPECT_TRUE(cookedIn.empty());    // and nothing cooked for it
    // Changed between the two retrievals, so the log shows when each record was cooked. The
    // swallowed one counts too, hence three entries for two records with output.
    state = "after";
    ProcessMessages();
    EXPECT_EQ("w:258:97 w:258:98 w:258:97", Received());
    // Each record was cooked when the retrieval reached it, in the state of that moment.
    EXPECT_EQ((std::vector<std::string>{"after", "after", "after"}), cookedIn);
    EXPECT_FALSE(InputPending());
    // The cooker refers to locals of this test, so it must not stay installed.
    SetInputCooker(previous);
}

TEST_F(MessageQueueTest, PaintOrderPutsAParentBeforeAChildMarkedEarlier) {
    HWND parent = Target("parent");
    HWND child = Target("child");
    HWND other = Target("other");
    // Answers whether the first window must be painted before the second. Only parent and child
    // are ordered, so of the marks child, other, parent the last moves to the front and the other
    // two keep their places.
    TPaintOrder previous = SetPaintOrder([&](HWND a, HWND b) { return a == parent && b == child; });
    SetPaintPending(child, true);
    SetPaintPending(other, true);
    SetPaintPending(parent, true);
    EXPECT_TRUE(PaintPending(child));
    ProcessPaintMessages();
    EXPECT_EQ("parent:15:0 child:15:0 other:15:0", Received());
    EXPECT_FALSE(AnyPaintPending());
    SetPaintOrder(previous);
}

TEST_F(MessageQueueTest, CountedParametersAreReleasedWhenTheTargetGoesButNotWhenHandled) {
    constexpr UINT counted = WM_APP + 400;
    std::vector<LPARAM> released;
    // The callback is for messages dropped without delivery, whose lParam holds a reference that
    // nobody else would give up.
    RegisterCountedMessage(counted, [&](const MSG& m) { released.push_back(m.lParam); });
    HWND a = Target("a");
    HWND b = Target("b");
    PostMessage(a, counted, 0, 11);
    PostMessage(b, counted, 0, 22);
    PostMessage(b, WM_APP + 1, 0, 33);  // not counted
    // b's two waiting messages are dropped, but only the registered kind is released: 22 and not
    // 33.
    UnregisterMessageTarget(b);
    EXPECT_EQ((std::vector<LPARAM>{22}), released);
    ProcessMessages();  // a's handler takes its reference over
    EXPECT_EQ((std::vector<LPARAM>{22}), released);
    // A target that is gone refuses the post, and the reference stays with the poster.
    EXPECT_FALSE(PostMessage(b, counted, 0, 44));
    PostMessage(a, counted, 0, 55);
    // Emptying the queue drops 55 undelivered, so it is released like a message of an ended
    // target.
    ResetMessageQueue();
    EXPECT_EQ((std::vector<LPARAM>{22, 55}), released);
    // The callback writes to `released`, so it has to go before that vector does; the fixture
    // resets the queue once more after the test.
    UnregisterCountedMessage(counted);
}

}  // namespace
