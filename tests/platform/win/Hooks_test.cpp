/*
 * Installs hooks and drives them in two ways: through real posted or sent messages, and directly
 * with CallHooks. The newest hook of a kind runs first, and an older one runs only if the newer
 * calls CallNextHookEx, so each closure decides what the rest of the chain sees and what result
 * comes back.
 */
#include "platform/win/Hooks.h"
#include "platform/win/MessageQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace velmora::win;

class HooksTest : public ::testing::Test {
protected:
    HooksTest() { ResetMessageQueue(); }
    ~HooksTest() override {
        // The closures refer to locals of the test body, which are gone by now, so no hook may
        // stay installed. A handle the test has already unhooked is only refused here.
        for (HHOOK h : FHooks) UnhookWindowsHookEx(h);
        ResetMessageQueue();
    }
    HHOOK Hook(int id, THookMethod method) {
        HHOOK h = SetHook(id, std::move(method));
        FHooks.push_back(h);
        return h;
    }
    std::vector<HHOOK> FHooks;
};

TEST_F(HooksTest, GetMessageHookMayConsumeAMessageBeforeDispatch) {
    std::string seen;
    HWND hwnd = AllocateHWnd([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        seen += std::to_string(message) + ":" + std::to_string(wParam) + " ";
        return 0;
    });
    // Declared before the hook is set because the closure needs its own handle to pass the call
    // on.
    HHOOK hook = nullptr;
    hook = Hook(WH_GETMESSAGE, [&](int code, WPARAM removing, LPARAM lParam) -> LRESULT {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        // Consuming only changes the message to WM_NULL. It is still dispatched with its wParam,
        // so the window logs 0:2 between its two neighbours.
        if (code == HC_ACTION && removing == PM_REMOVE && msg->wParam == 2) msg->message = WM_NULL;
        return CallNextHookEx(hook, code, removing, lParam);
    });
    PostMessage(hwnd, WM_USER, 1, 0);
    PostMessage(hwnd, WM_USER, 2, 0);
    PostMessage(hwnd, WM_USER, 3, 0);
    ProcessMessages();
    EXPECT_EQ("1024:1 0:2 1024:3 ", seen);
}

TEST_F(HooksTest, ChainRunsNewestFirstAndEachPassesOn) {
    std::string order;
    HHOOK first = nullptr, second = nullptr, stopper = nullptr;
    first = Hook(WH_MOUSE, [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        order += "first ";
        return CallNextHookEx(first, code, w, l) + 1;
    });
    second = Hook(WH_MOUSE, [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        order += "second ";
        return CallNextHookEx(second, code, w, l) + 10;
    });
    Hook(WH_KEYBOARD, [&](int, WPARAM, LPARAM) -> LRESULT {
        order += "keyboard ";
        return 0;
    });
    // The end of the chain gives 0, first makes it 1 and second 11. The keyboard hook belongs to
    // another chain and stays silent.
    EXPECT_EQ(11, CallHooks(WH_MOUSE, HC_ACTION, 0, 0));
    EXPECT_EQ("second first ", order);

    // A hook that does not pass on ends the chain.
    order.clear();
    stopper = Hook(WH_MOUSE, [&](int, WPARAM, LPARAM) -> LRESULT {
        order += "stopper ";
        return 100;
    });
    EXPECT_EQ(100, CallHooks(WH_MOUSE, HC_ACTION, 0, 0));
    EXPECT_EQ("stopper ", order);

    order.clear();
    EXPECT_TRUE(UnhookWindowsHookEx(stopper));
    EXPECT_FALSE(UnhookWindowsHookEx(stopper));
    EXPECT_TRUE(UnhookWindowsHookEx(second));
    // Only first is left, so the result is 0 + 1.
    EXPECT_EQ(1, CallHooks(WH_MOUSE, HC_ACTION, 0, 0));
    EXPECT_EQ("first ", order);
    EXPECT_TRUE(UnhookWindowsHookEx(first));
    EXPECT_FALSE(HasHooks(WH_MOUSE));
    EXPECT_EQ(0, CallHooks(WH_MOUSE, HC_ACTION, 0, 0));
}

TEST_F(HooksTest, CallWndProcHookSeesSentMessagesFirst) {
    std::string order;
    HWND hwnd = AllocateHWnd([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        order += "window ";
        return 5;
    });
    Hook(WH_CALLWNDPROC, [&](int code, WPARAM fromThisThread, LPARAM lParam) -> LRESULT {
        const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
        order += "hook:" + std::to_string(cwp->message) + ":" + std::to_string(cwp->wParam) + ":" +
                 std::to_string(cwp->lParam) + (cwp->hwnd == hwnd ? " " : "?");
        EXPECT_EQ(1u, fromThisThread);
        // Not passing on does not stop the message: the window still runs and its 5 is what
        // SendMessage returns.
        return 0;
    });
    EXPECT_EQ(5, SendMessage(hwnd, WM_USER, 7, 8));
    EXPECT_EQ("hook:1024:7:8 window ", order);
}

LRESULT PlainHook(int code, WPARAM w, LPARAM l) { return 42; }

TEST_F(HooksTest, PlainProceduresInstallForThisThreadOnly) {
    // Another thread's id or a null procedure gives no hook.
    EXPECT_EQ(nullptr, SetWindowsHookEx(WH_CBT, PlainHook, nullptr, GetCurrentThreadId() + 1));
    EXPECT_EQ(nullptr, SetWindowsHookEx(WH_CBT, nullptr, nullptr, 0));
    HHOOK hook = SetWindowsHookEx(WH_CBT, PlainHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    EXPECT_EQ(42, CallHooks(WH_CBT, HC_ACTION, 0, 0));
    // This handle did not go through Hook(), so the fixture would not remove it.
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
}

}  // namespace
