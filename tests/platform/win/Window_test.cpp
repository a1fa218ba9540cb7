/*
 * Pins down the window system's behaviour with exact message orders, handles and coordinates.
 * Tests build windows with the fixture's Create, act on them through the Windows calls, and
 * compare the log or the queried state with fixed values. Sent messages run their handlers at
 * once, while posted messages and timers wait for Pump, and timers also need the virtual clock
 * moved. A test that registers its own class or counted message, or reports another system
 * version, undoes that itself before it ends.
 */
#include "tests/platform/win/WindowTestSupport.h"

namespace {

using namespace velmora::win;
using namespace velmora::win::test;

constexpr DWORD Overlapped = WS_OVERLAPPEDWINDOW;

// The top window is made without WS_VISIBLE, so no WM_SHOWWINDOW is expected for it. The child has
// that style and gets the message last, after its parent has been notified. Just the top window,
// which has a sizing frame, is asked for its size limits.
TEST_F(WindowTest, CreationSendsTheFrameAndCreateMessagesInOrder) {
    Watch({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW});
    HWND top = Create("top", Overlapped, RECT{10, 10, 310, 210});
    EXPECT_EQ("top:WM_GETMINMAXINFO top:WM_NCCREATE top:WM_NCCALCSIZE top:WM_CREATE top:WM_SIZE top:WM_MOVE", Log());
    HWND child = Create("child", Child, RECT{5, 5, 50, 50}, top);
    EXPECT_EQ("child:WM_NCCREATE child:WM_NCCALCSIZE child:WM_CREATE child:WM_SIZE child:WM_MOVE top:WM_PARENTNOTIFY "
              "child:WM_SHOWWINDOW",
              Log());
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
    // Visible means visible up to the top: the parent is still hidden.
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(top, GetParent(child));
}

TEST_F(WindowTest, ARefusedCreationLeavesNoWindow) {
    HWND probe = Create("probe", Overlapped, RECT{0, 0, 100, 100});
    // The class procedure answers -1 to WM_CREATE for windows named "refuse" through a handler
    // registered on the class: simulated by refusing in a subclass installed on a parent.
    On(probe, WM_PARENTNOTIFY, [](HWND, UINT, WPARAM, LPARAM, LRESULT&) { return true; });
    WNDCLASSEXW wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Answering -1 to WM_CREATE makes CreateWindowExW destroy the half-made window and return
        // null. The class has a procedure of its own, so this window never touches the fixture's
        // names or log.
        if (m == WM_CREATE) return -1;
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"VelmoraRefusing";
    ASSERT_NE(0, RegisterClassExW(&wc));
    HWND refused = CreateWindowExW(0, u"VelmoraRefusing", u"", Child, 0, 0, 10, 10, probe, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, refused);
    // The parent must not keep a link to the refused child.
    EXPECT_EQ(nullptr, GetWindow(probe, GW_CHILD));
    EXPECT_EQ(nullptr, CreateWindowExW(0, u"NoSuchClass", u"", Child, 0, 0, 1, 1, probe, nullptr, nullptr, nullptr));
    // A child needs a parent.
    EXPECT_EQ(nullptr, CreateWindowExW(0, u"VelmoraTestWindow", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    // Windows refuses this while a window of the class exists, so success fits with the refused
    // one being gone.
    EXPECT_TRUE(UnregisterClassW(u"VelmoraRefusing", nullptr));
}

TEST_F(WindowTest, DestructionGoesParentFirstAndFinishesChildrenFirstOwnedWindowsBeforeTheirOwner) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 200, 200});
    HWND a = Create("a", Child, RECT{0, 0, 50, 50}, top);
    Create("a1", Child, RECT{0, 0, 10, 10}, a);
    // Made with WS_POPUP, so the parent argument makes top its owner and not its parent. That is
    // why it is finished completely before top gets WM_DESTROY, while a and a1 get theirs on the
    // way down and WM_NCDESTROY on the way back up.
    HWND popup = Create("popup", WS_POPUP, RECT{0, 0, 20, 20}, top);
    Watch({WM_DESTROY, WM_NCDESTROY});
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_EQ("popup:WM_DESTROY popup:WM_NCDESTROY top:WM_DESTROY a:WM_DESTROY a1:WM_DESTROY a1:WM_NCDESTROY "
              "a:WM_NCDESTROY top:WM_NCDESTROY",
              Log());
    for (HWND h : {top, a, popup}) EXPECT_FALSE(IsWindow(h));
    // A gone window answers nothing and takes no posts.
    EXPECT_EQ(0, SendMessage(top, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTest, AWindowMayDestroyItselfInsideItsOwnHandler) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 200, 200});
    bool sawItGone = false;
    On(top, WM_USER, [&](HWND h, UINT, WPARAM, LPARAM, LRESULT& result) {
        // The destruction completes inside this call, so IsWindow is already false on the next
        // line although the handler is still running for that handle.
        DestroyWindow(h);
        sawItGone = !IsWindow(h);
        // Messages to the window from here on are ignored.
        SendMessage(h, WM_USER + 1, 0, 0);
        // No sender reads this value, because the message was posted.
        result = 7;
        return true;
    });
    PostMessage(top, WM_USER, 0, 0);
    PostMessage(top, WM_USER, 0, 0);  // dropped with the window
    Pump();
    EXPECT_TRUE(sawItGone);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowTest, APostedMessageReachesItsWindowsHandlerWhenPumped) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 100, 100});
    Watch({WM_USER});
    EXPECT_TRUE(PostMessage(top, WM_USER, 1, 2));
    // Posting just queues: the handler side has seen nothing until Pump runs.
    EXPECT_EQ("", Log());
    Pump();
    EXPECT_EQ("top:WM_USER", Log());
}

TEST_F(WindowTest, ATimerOfAWindowFiresOnTheVirtualClockWithoutWaiting) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 100, 100});
    Watch({WM_TIMER});
    // For a timer tied to a window, SetTimer returns the id it was given.
    ASSERT_EQ(5u, SetTimer(top, 5, 250, nullptr));
    Pump();
    EXPECT_EQ("", Log());
    // One short of the interval of 250, so nothing may fire; the next step of 1 reaches it
    // exactly.
    FClock.Advance(249);
    Pump();
    EXPECT_EQ("", Log());
    FClock.Advance(1);
    Pump();
    EXPECT_EQ("top:WM_TIMER", Log());
    // Destroying the window ends its timer too. The 1000 that follow would be four more periods,
    // yet the log stays empty.
    DestroyWindow(top);
    FClock.Advance(1000);
    Pump();
    EXPECT_EQ("", Log());
}

TEST_F(WindowTest, TreeQueriesFollowChildLinksAndOwnership) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 200, 200});
    HWND first = Create("first", Child, RECT{0, 0, 10, 10}, top);
    HWND second = Create("second", Child, RECT{0, 0, 10, 10}, top);
    HWND grand = Create("grand", Child, RECT{0, 0, 5, 5}, first);
    // The owner is given as grand, a child window. Ownership passes up to its top-level window, so
    // the checks below expect top.
    HWND popup = Create("popup", WS_POPUP, RECT{0, 0, 20, 20}, grand);
    // New windows go to the top of the z-order.
    EXPECT_EQ(second, GetWindow(top, GW_CHILD));
    EXPECT_EQ(first, GetWindow(second, GW_HWNDNEXT));
    EXPECT_EQ(second, GetWindow(first, GW_HWNDPREV));
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(top, popup));
    EXPECT_EQ(top, GetWindow(popup, GW_OWNER));
    EXPECT_EQ(top, GetParent(popup));
    EXPECT_EQ(top, GetAncestor(grand, GA_ROOT));
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(top, GA_PARENT));
    std::vector<HWND> seen;
    // The callback is a plain function pointer and its lambda can capture nothing, so the vector
    // travels through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumChildWindows(top, [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&seen));
    // Siblings come in z-order, topmost first, and grand follows its parent. The popup is owned,
    // not a child, so it is absent.
    EXPECT_EQ((std::vector<HWND>{second, first, grand}), seen);
}

TEST_F(WindowTest, FramesOfTheStylesDecideTheClientAreaAndAdjustWindowRectInvertsIt) {
    // The insets add up from the styles. A caption window has a frame of 3 and a title of 19, so
    // its client area starts at 22. A sizing frame is 4, which gives 23, and a tool window's title
    // is 15, which gives 18. A client edge takes 2 and a static edge 1, and scroll bars take 16
    // more at the right and bottom: 200 - 1 - 16 = 183.
    const struct {
        DWORD Style;
        DWORD ExStyle;
        RECT Client;  // in window coordinates of a 200 x 100 window
    } cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {WS_POPUP | WS_CAPTION, 0, {3, 22, 197, 97}},
        {WS_OVERLAPPEDWINDOW, 0, {4, 23, 196, 96}},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {3, 18, 197, 97}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, WS_EX_STATICEDGE, {1, 1, 183, 83}},
    };
    for (const auto& c : cases) {
        HWND w = Create("w", c.Style, RECT{0, 0, 200, 100}, nullptr, c.ExStyle);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        RECT client;
        GetClientRect(w, &client);
        // The window sits at the screen's origin, so the client origin on screen is also its
        // offset within the window.
        OffsetRect(&client, origin.x, origin.y);
        EXPECT_EQ(c.Client, client) << c.Style << " " << c.ExStyle;
        DestroyWindow(w);
        RECT r = c.Client;
        AdjustWindowRectEx(&r, c.Style & ~(WS_HSCROLL | WS_VSCROLL), FALSE, c.ExStyle);
        // AdjustWindowRectEx makes no room for scroll bars, so the way back to 200 by 100 is
        // checked just for the rows without them.
        if (!(c.Style & (WS_HSCROLL | WS_VSCROLL))) {
            EXPECT_EQ((RECT{0, 0, 200, 100}), r);
        }
    }
}

TEST_F(WindowTest, PointsMapThroughNestedClientAreas) {
    HWND top = Create("top", WS_POPUP | WS_BORDER, RECT{100, 50, 400, 350});
    HWND child = Create("child", Child | WS_BORDER, RECT{10, 20, 110, 120}, top, WS_EX_CLIENTEDGE);
    POINT pt{0, 0};
    ClientToScreen(child, &pt);
    // 100 + 1 (border) + 10 + 1 (border) + 2 (edge).
    EXPECT_EQ((POINT{114, 74}), pt);
    // The client area of top starts at (101, 51), its corner plus the border, so (114, 74) becomes
    // (13, 23). MapWindowPoints must reach the same point directly from child to top.
    ScreenToClient(top, &pt);
    EXPECT_EQ((POINT{13, 23}), pt);
    POINT pts[1] = {{0, 0}};
    MapWindowPoints(child, top, pts, 1);
    EXPECT_EQ((POINT{13, 23}), pts[0]);
    // The outer rectangle starts at 101 + 10 and 51 + 20 and is 100 wide. The client area loses
    // border and edge on both sides: 100 - 2 * (1 + 2) = 94.
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ((RECT{111, 71, 211, 171}), r);
    GetClientRect(child, &r);
    EXPECT_EQ((RECT{0, 0, 94, 94}), r);
}

TEST_F(WindowTest, ZOrderMovesWithinTheBandAndOwnedWindowsStayAboveTheirOwner) {
    HWND a = Create("a", WS_POPUP, RECT{0, 0, 10, 10});
    HWND b = Create("b", WS_POPUP, RECT{0, 0, 10, 10});
    Create("topmost", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, WS_EX_TOPMOST);
    HWND ownedByA = Create("ownedByA", WS_POPUP, RECT{0, 0, 10, 10}, a);
    // Lists the top-level windows by name from the top of the z-order down.
    auto order = [&] {
        std::string s;
        for (HWND h : TopLevelWindows()) s += (s.empty() ? "" : " ") + NameOf(h);
        return s;
    };
    EXPECT_EQ("topmost ownedByA b a", order());
    // Raising the owner takes its owned window along and keeps it above.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ("topmost ownedByA a b", order());
    // The owned window itself may be sent below its owner. It stays there until a is raised again,
    // which lifts it back above.
    SetWindowPos(ownedByA, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ("topmost a b ownedByA", order());
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ("topmost ownedByA a b", order());
    // Joining the topmost band puts b above the window already in it. Leaving the band puts b at
    // the top of the ordinary windows, not back where it was.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ("b topmost ownedByA a", order());
    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ("topmost b ownedByA a", order());
    // Places a directly beneath b. SWP_NOOWNERZORDER leaves ownedByA where it is, so it ends up
    // under its owner.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    EXPECT_EQ("topmost b a ownedByA", order());
}

TEST_F(WindowTest, StyleChangesAreAnnouncedAndAReplacedProcedureCanChainToTheOldOne) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 100, 100});
    Watch({WM_STYLECHANGING, WM_STYLECHANGED, WM_USER});
    const LONG old = GetWindowLongW(top, GWL_STYLE);
    // SetWindowLongW returns the value it replaced, here the style read just before.
    EXPECT_EQ(old, SetWindowLongW(top, GWL_STYLE, old | WS_VSCROLL));
    EXPECT_EQ("top:WM_STYLECHANGING top:WM_STYLECHANGED", Log());
    EXPECT_TRUE(GetWindowLongW(top, GWL_STYLE) & WS_VSCROLL);

    // Statics, because a lambda that serves as a plain window procedure cannot capture locals. The
    // list is cleared since it would keep its entries if the test ran again in the same process.
    static WNDPROC previous = nullptr;
    static std::vector<UINT> subclassed;
    subclassed.clear();
    WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        subclassed.push_back(m);
        if (m == WM_USER + 5) return 55;
        return CallWindowProcW(previous, h, m, w, l);
    };
    // The new procedure chains through previous, which gets its value when this call returns; the
    // first message to need it comes after that.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    EXPECT_EQ(55, SendMessage(top, WM_USER + 5, 0, 0));
    SendMessage(top, WM_USER, 0, 0);
    EXPECT_EQ("top:WM_USER", Log());  // the original procedure still runs behind the new one
    EXPECT_EQ((std::vector<UINT>{WM_USER + 5, WM_USER}), subclassed);

    // A method as a window procedure.
    int calls = 0;
    // Wraps a capturing lambda in a plain WNDPROC. It chains to previous, the fixture's procedure,
    // so installing it replaces sub instead of stacking on it.
    WNDPROC method = MakeObjectInstance([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++calls;
        return CallWindowProcW(previous, h, m, w, l);
    });
    SetWindowLongPtrW(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(method));
    SendMessage(top, WM_USER, 0, 0);
    EXPECT_EQ(1, calls);
    // The old procedure goes back first. Freeing the instance while it is still installed would
    // leave the window calling a procedure that no longer exists.
    SetWindowLongPtrW(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    FreeObjectInstance(method);
    SetWindowLongPtrW(top, GWL_USERDATA, 1234);
    EXPECT_EQ(1234, GetWindowLongPtrW(top, GWL_USERDATA));
}

TEST_F(WindowTest, TextGoesThroughTheTextMessagesAndIsCutToTheBuffer) {
    HWND top = Create("top", Overlapped, RECT{0, 0, 100, 100});
    EXPECT_TRUE(SetWindowTextW(top, u"Hello"));
    EXPECT_EQ(5, GetWindowTextLengthW(top));
    char16_t buffer[4];
    // The size of 4 counts the terminating zero, so three characters fit and the returned length
    // is 3.
    EXPECT_EQ(3, GetWindowTextW(top, buffer, 4));
    EXPECT_EQ(std::u16string(u"Hel"), std::u16string(buffer));
    // Answers in place of the stored text: lParam is the buffer to fill, and the result is the
    // length without the terminator. GetWindowTextW must return this "X", which shows that it asks
    // by message.
    On(top, WM_GETTEXT, [](HWND, UINT, WPARAM w, LPARAM l, LRESULT& r) {
        auto* out = reinterpret_cast<char16_t*>(l);
        out[0] = u'X';
        out[1] = 0;
        r = 1;
        return true;
    });
    char16_t other[8];
    EXPECT_EQ(1, GetWindowTextW(top, other, 8));
    EXPECT_EQ(std::u16string(u"X"), std::u16string(other));
}

TEST_F(WindowTest, DefaultHitTestFindsTheFramePartsOfAnOverlappedWindow) {
    HWND top = Create("top", Overlapped | WS_VSCROLL, RECT{100, 100, 400, 300}, nullptr, WS_EX_CONTEXTHELP);
    // The window covers x 100 to 399 and y 100 to 299 with a frame of 4, so 101 and 398 lie in the
    // frame and 99 is just outside. The title of 19 runs from y 104 to 122, which holds the points
    // at 110 and 112. The scroll bar takes x 380 to 395 inside the right frame, so (385, 200) hits
    // it.
    const struct {
        POINT At;
        LRESULT Hit;
    } cases[] = {
        {{99, 150}, HTNOWHERE},   {{150, 150}, HTCLIENT},    {{101, 150}, HTLEFT},      {{398, 150}, HTRIGHT},
        {{150, 101}, HTTOP},      {{150, 298}, HTBOTTOM},    {{101, 101}, HTTOPLEFT},   {{398, 298}, HTBOTTOMRIGHT},
        {{200, 110}, HTCAPTION},  {{110, 112}, HTSYSMENU},   {{385, 112}, HTCLOSE},     {{365, 112}, HTMAXBUTTON},
        {{350, 112}, HTMINBUTTON}, {{385, 200}, HTVSCROLL},
    };
    // WM_NCHITTEST takes screen coordinates in one value, x in the low word and y in the high
    // word.
    for (const auto& c : cases)
        EXPECT_EQ(c.Hit, SendMessage(top, WM_NCHITTEST, 0, MAKELONG(WORD(c.At.x), WORD(c.At.y))))
            << c.At.x << "," << c.At.y;
}

TEST_F(WindowTest, WindowFromPointSkipsHiddenWindowsAndStopsAtDisabledOrTransparentOnes) {
    HWND top = Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND hidden = Create("hidden", WS_CHILD, RECT{0, 0, 100, 100}, top);
    HWND disabled = Create("disabled", Child | WS_DISABLED, RECT{100, 0, 200, 100}, top);
    HWND under = Create("under", Child, RECT{0, 100, 100, 200}, top);
    HWND glass = Create("glass", Child, RECT{0, 100, 100, 200}, top);
    // Created after under, glass covers it exactly. Its HTTRANSPARENT answer makes the search go
    // on to the sibling beneath, so under is found.
    On(glass, WM_NCHITTEST, [](HWND, UINT, WPARAM, LPARAM, LRESULT& r) {
        r = HTTRANSPARENT;
        return true;
    });
    // At neither of the first two points is the child returned: the hidden and the disabled one
    // both yield to top.
    EXPECT_EQ(top, WindowFromPoint(Pt(50, 50)));
    EXPECT_EQ(top, WindowFromPoint(Pt(150, 50)));
    EXPECT_EQ(under, WindowFromPoint(Pt(50, 150)));
    EXPECT_EQ(nullptr, WindowFromPoint(Pt(500, 500)));
    // These calls ask no window for a hit test, and the flags decide what is skipped. They take
    // client coordinates of top, which equal screen coordinates here because it sits at the origin
    // without a frame.
    EXPECT_EQ(disabled, ChildWindowFromPoint(top, Pt(150, 50)));
    EXPECT_EQ(top, ChildWindowFromPointEx(top, Pt(150, 50), CWP_SKIPDISABLED));
    EXPECT_EQ(hidden, ChildWindowFromPointEx(top, Pt(50, 50), CWP_ALL));
}

TEST_F(WindowTest, ResizableWindowsKeepWithinTheirMinMaxAndMaximiseToTheWorkArea) {
    HWND top = Create("top", Overlapped, RECT{10, 10, 310, 210});
    On(top, WM_GETMINMAXINFO, [](HWND, UINT, WPARAM, LPARAM l, LRESULT&) {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize = POINT{150, 100};
        info->ptMaxTrackSize = POINT{400, 300};
        return true;
    });
    // Asks for 50 by 50 and gets the minimum of 150 by 100, so the right edge is 10 + 150 = 160.
    // Asking for 900 by 900 is cut to 400 by 300 in the same way.
    SetWindowPos(top, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ((RECT{10, 10, 160, 110}), r);
    SetWindowPos(top, nullptr, 0, 0, 900, 900, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(top, &r);
    EXPECT_EQ((RECT{10, 10, 410, 310}), r);

    // A second window without the handler, so the limits set on top do not hold back its maximised
    // size.
    HWND big = Create("big", Overlapped, RECT{10, 10, 310, 210});
    Watch({WM_SIZE});
    ShowWindow(big, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(big));
    GetWindowRect(big, &r);
    // The frame lies outside the work area (1024 x 738).
    EXPECT_EQ((RECT{-4, -4, 1028, 742}), r);
    EXPECT_EQ("big:WM_SIZE", Log());
    // Restoring must bring back the rectangle from before it was maximised.
    ShowWindow(big, SW_RESTORE);
    GetWindowRect(big, &r);
    EXPECT_EQ((RECT{10, 10, 310, 210}), r);
}

TEST_F(WindowTest, DeferredPositionsApplyTogetherAtTheEnd) {
    HWND top = Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    HWND a = Create("a", Child, RECT{0, 0, 10, 10}, top);
    HWND b = Create("b", Child, RECT{0, 0, 10, 10}, top);
    HDWP info = BeginDeferWindowPos(2);
    // The handle is taken from each call, since Windows may return a different one when the list
    // grows. Positions are a corner and a size, so a ends at 5 + 20 = 25.
    info = DeferWindowPos(info, a, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
    info = DeferWindowPos(info, b, nullptr, 50, 60, 30, 40, SWP_NOZORDER);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ((RECT{0, 0, 10, 10}), r);  // nothing moves before the end
    EXPECT_TRUE(EndDeferWindowPos(info));
    GetWindowRect(a, &r);
    EXPECT_EQ((RECT{5, 5, 25, 25}), r);
    GetWindowRect(b, &r);
    EXPECT_EQ((RECT{50, 60, 80, 100}), r);
}

TEST_F(WindowTest, MonitorLayoutAnswersNearestMonitorsAndWorkAreas) {
    // Each pair is a monitor's full area and its work area. The two stand side by side, 800 and
    // 1280 wide, which makes the virtual screen 2080 wide.
    SetMonitorLayout({{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 570}}, {RECT{800, 0, 2080, 1024}, RECT{800, 30, 2080, 1024}}});
    EXPECT_EQ(2, GetSystemMetrics(SM_CMONITORS));
    EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(2080, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(Pt(900, 700), MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ((RECT{800, 30, 2080, 1024}), info.rcWork);
    EXPECT_EQ(0u, info.dwFlags);
    // The point lies below the first monitor, which ends at y 600, and left of the second, which
    // starts at x 800, so no monitor holds it. The first is nearer, about 300 away against 700.
    EXPECT_EQ(nullptr, MonitorFromPoint(Pt(100, 900), MONITOR_DEFAULTTONULL));
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(Pt(100, 900), MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_EQ(MONITORINFOF_PRIMARY, info.dwFlags);
    // Spans x 700 to 1000, with 100 columns on the first monitor and 200 on the second.
    const RECT spanning{700, 100, 1000, 200};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&spanning, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(800, info.rcMonitor.left);  // the larger share wins
    // SPI_GETWORKAREA reports the primary monitor's work area alone.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ((RECT{0, 0, 800, 570}), work);
}

TEST_F(WindowTest, ThePlatformReportsWindows2000) {
    OSVERSIONINFOW info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(5u, info.dwMajorVersion);
    EXPECT_EQ(0u, info.dwMinorVersion);
    EXPECT_EQ(VER_PLATFORM_WIN32_NT, info.dwPlatformId);
    // GetVersion packs the major version in the lowest byte and the minor version in the next one.
    EXPECT_EQ(5u, GetVersion() & 0xFF);
    EXPECT_EQ(0u, (GetVersion() >> 8) & 0xFF);
    // A setting may report another version, as a newer system would.
    SetReportedWindowsVersion(6, 1);
    ASSERT_TRUE(GetVersionExW(&info));
    // Read before the version is set back to 5.0, which other tests may rely on; the comparisons
    // follow once that is done.
    const DWORD version = GetVersion();
    SetReportedWindowsVersion(5, 0);
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_EQ(1u, info.dwMinorVersion);
    // Version 6.1 packs as minor 1 above major 6.
    EXPECT_EQ(0x0106u, version & 0xFFFF);
}

TEST_F(WindowTest, ACountedParameterIsReleasedWhenItsWindowIsDestroyedBeforeTheHandlerRuns) {
    constexpr UINT quote = WM_APP + 400;
    int released = 0;
    // Adds up lParam instead of counting calls, so the expected 3 shows both that the right
    // message came and that it was released once; twice would give 6.
    RegisterCountedMessage(quote, [&](const MSG& m) { released += int(m.lParam); });
    HWND top = Create("top", Overlapped, RECT{0, 0, 100, 100});
    PostMessage(top, quote, 0, 3);
    // Pump is never called, so the message is still queued when its window goes, and the release
    // has to happen inside this call.
    DestroyWindow(top);
    EXPECT_EQ(3, released);
    // The callback refers to the local counter, so it must be gone before the test returns.
    UnregisterCountedMessage(quote);
}

}  // namespace
