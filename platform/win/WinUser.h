/*
 * Declares constants, structures and functions with the names and signatures of the Win32 user
 * interface API; apart from a few small inline helpers there are no bodies here. A class structure
 * goes to RegisterClassExW or RegisterClassW, CreateWindowExW makes a window of that class, and
 * the window's procedure then receives messages whose answers and parameters use the constants and
 * structures below. Focus, capture, cursor, caret and clipboard are state shared by all windows,
 * so a change made for one affects the others. Several calls come in pairs that must be closed in
 * order: BeginPaint with EndPaint, GetDC with ReleaseDC, BeginDeferWindowPos with
 * EndDeferWindowPos, OpenClipboard with CloseClipboard, and ImmGetContext with ImmReleaseContext.
 */
#pragma once
// The window system the module's code is written against: window classes, the window tree with
// its styles, positions and z-order, the non-client area, painting, focus, activation, capture,
// keyboard and mouse state, carets, monitors, system metrics, cursors, the clipboard, scroll
// bars and dropped files. Everything runs on the one UI thread; a stale handle makes a call
// fail (FALSE, 0 or nullptr) instead of crashing.
#include "platform/gdi/GdiTypes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using ATOM = WORD;
using HGLOBAL = HANDLE;
using HDROP = HANDLE;
using LPVOID = void*;
// Declared but not defined here, so HDWP is a pointer type of its own and the compiler rejects
// another kind of handle in its place. HGLOBAL and HDROP get no such check: both are aliases of
// HANDLE and convert to each other silently.
struct HDWP__;
using HDWP = HDWP__*;
struct HIMC__;
using HIMC = HIMC__*;

// ---- Window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be found with a bit test; a window is overlapped when neither
// WS_POPUP nor WS_CHILD is set.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, equal to WS_BORDER | WS_DLGFRAME. Test with (style & WS_CAPTION) == WS_CAPTION; a mere
// nonzero test also accepts a window that has just a border, since 0x00800000 & 0x00C00000 is
// nonzero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. The
// window's kind decides the meaning: grouping and tab order for a control, caption buttons for a
// window with a caption and system menu.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// Adds up to 0x00CF0000. Clearing this mask from a child control's style also clears its WS_GROUP
// and WS_TABSTOP bits.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// Extended styles live in a DWORD of their own and reuse the numbers of the plain styles:
// 0x00080000 is WS_EX_LAYERED here but WS_SYSMENU above. Read them with GWL_EXSTYLE and never
// merge the two sets.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
// Reports the topmost state. To change that state, call SetWindowPos with HWND_TOPMOST or
// HWND_NOTOPMOST, because the z-order has to move along with the bit.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Without this style the second press of a double click reaches the window as another plain
// button-down message.
constexpr UINT CS_DBLCLKS = 0x0008;
// A window of such a class keeps one device context, so pens, fonts and mapping set in it are
// still selected at the next GetDC. Code that expects default attributes each time must restore
// them itself.
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// Window and class long values.
constexpr int GWL_WNDPROC = -4;
// Negative indexes name the system's own fields; indexes from 0 up are byte offsets into the
// cbWndExtra bytes of the window.
constexpr int GWL_HINSTANCE = -6;
// For a top-level window this slot holds the owner, not a parent. Use SetParent to move a window
// in the tree.
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// The GWLP names are the same numbers as the GWL ones, so they differ to the reader but not to a
// switch, where both labels together would not compile.
constexpr int GWLP_WNDPROC = GWL_WNDPROC;
constexpr int GWLP_HINSTANCE = GWL_HINSTANCE;
constexpr int GWLP_HWNDPARENT = GWL_HWNDPARENT;
constexpr int GWLP_ID = GWL_ID;
constexpr int GWLP_USERDATA = GWL_USERDATA;
// Class indexes overlap the window indexes: -8 is also GWL_HWNDPARENT and -20 is also GWL_EXSTYLE.
// An index passed to the wrong family of functions therefore reaches a different field without an
// error.
constexpr int GCL_MENUNAME = -8;
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCL_HICONSM = -34;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
// The commands 4, 7 and 8 show the window without activating it, which suits tooltips and popups
// that must leave the focus where it is.
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// WM_SHOWWINDOW's lParam when an owner's state shows or hides its popups.
constexpr int SW_PARENTCLOSING = 1;
// Has the number of SW_SHOWMAXIMIZED but belongs to the message's lParam, not to ShowWindow. An
// lParam of 0 means the message came from a ShowWindow call.
constexpr int SW_PARENTOPENING = 3;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the call off, so flags of 0 move, size, reorder and activate at
// once. To announce only a changed frame, pass NOSIZE, NOMOVE, NOZORDER, NOACTIVATE and
// FRAMECHANGED, together 0x0037.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Makes the window recalculate its client area even when its size stays the same. Needed after a
// change of border or caption styles through SetWindowLongPtrW; without it the old frame metrics
// stay in use.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
// Null is a valid insertAfter and means the top of the z-order, so a handle variable that is
// unexpectedly null raises the window instead of failing. These are inline const rather than
// constexpr because reinterpret_cast is not allowed in a constant expression.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(intptr_t(-3));
inline const HWND HWND_DESKTOP = nullptr;
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(intptr_t(0xFFFF));

// GetWindow and GetAncestor.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
// Siblings are walked in z-order from top to bottom: next is the window below, previous the one
// above. Reordering windows during such a walk can skip or repeat some of them.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;
// Gives the parent in the window tree, whereas GetParent answers the owner for an owned popup.
// GA_ROOT climbs parents only; GA_ROOTOWNER also follows owners.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// ChildWindowFromPointEx.
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// Hit-test answers of WM_NCHITTEST.
constexpr LRESULT HTERROR = -2;
// Passes the hit on to the window underneath in the same thread. The value is negative, so a hit
// code taken from a message's 16-bit word must be sign-extended before the comparison: 0xFFFF read
// as unsigned is 65535, not -1.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTSIZE = HTGROWBOX;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The sizing edges and corners run without a gap from 10 to 17, so HTLEFT <= hit && hit <=
// HTBOTTOMRIGHT tests for all of them. HTBORDER, 18, is a border that does not size.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTREDUCE = HTMINBUTTON;
constexpr LRESULT HTZOOM = HTMAXBUTTON;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// WM_NCCALCSIZE answers.
constexpr LRESULT WVR_ALIGNTOP = 0x0010;
constexpr LRESULT WVR_ALIGNLEFT = 0x0020;
constexpr LRESULT WVR_ALIGNBOTTOM = 0x0040;
constexpr LRESULT WVR_ALIGNRIGHT = 0x0080;
constexpr LRESULT WVR_HREDRAW = 0x0100;
constexpr LRESULT WVR_VREDRAW = 0x0200;
constexpr LRESULT WVR_REDRAW = WVR_HREDRAW | WVR_VREDRAW;
// Says that the handler has filled rgrc[1] and rgrc[2] of NCCALCSIZE_PARAMS with the destination
// and source of the pixels to keep. Return it only after setting both.
constexpr LRESULT WVR_VALIDRECTS = 0x0400;

// WM_MOUSEACTIVATE answers, WM_ACTIVATE states.
constexpr LRESULT MA_ACTIVATE = 1;
// The EAT answers also drop the mouse message that caused the question, so the click does not
// reach the window's button handler.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
// Also an active state. Compare with WA_INACTIVE to learn whether the window is active; a test for
// WA_ACTIVE misses activation by a click.
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// System commands.
constexpr WPARAM SC_SIZE = 0xF000;
// The low four bits of WM_SYSCOMMAND's wParam carry extra detail, so mask with 0xFFF0 before
// comparing. A caption drag arrives as 0xF012, and 0xF012 & 0xFFF0 is SC_MOVE.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_DEFAULT = 0xF160;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;

// RedrawWindow.
constexpr UINT RDW_INVALIDATE = 0x0001;
// Most RDW flags come as a pair that sets or clears the same state, such as INVALIDATE with
// VALIDATE or ERASE with NOERASE. Do not pass both halves of a pair.
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Paints before the call returns, so the caller's data must already be consistent. Without this
// flag the painting waits for a later WM_PAINT.
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
// Tells GetDCEx to cut its region argument out of the visible area; the next flag keeps only the
// part inside that region.
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;

// ScrollWindowEx.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
// Shares its prefix with the ShowWindow commands but is a flag for ScrollWindowEx; 0x0002 means
// SW_SHOWMINIMIZED when given to ShowWindow.
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// WM_PRINT flags.
constexpr LPARAM PRF_CHECKVISIBLE = 0x00000001;
// Typed LPARAM because the flags travel in that parameter of WM_PRINT. Client area, background and
// children together are 0x04 | 0x08 | 0x10 = 0x1C.
constexpr LPARAM PRF_NONCLIENT = 0x00000002;
constexpr LPARAM PRF_CLIENT = 0x00000004;
constexpr LPARAM PRF_ERASEBKGND = 0x00000008;
constexpr LPARAM PRF_CHILDREN = 0x00000010;
constexpr LPARAM PRF_OWNED = 0x00000020;

// Mouse key flags of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// The wheel distance is a signed value in units of 120 per notch: -240 is two notches towards the
// user. Fine-grained wheels send smaller steps, so add them up and keep the remainder; three steps
// of 40 make one notch, while dividing each by 120 gives 0.
constexpr int WHEEL_DELTA = 120;

// TrackMouseEvent.
constexpr DWORD TME_HOVER = 0x00000001;
// A request is used up when its message is posted, so a window that wants to hear of the next
// departure must ask again, commonly on the next mouse move.
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
// Combined with the kind of tracking to end, for example TME_CANCEL | TME_LEAVE.
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Virtual keys.
constexpr WORD VK_LBUTTON = 0x01;
constexpr WORD VK_RBUTTON = 0x02;
constexpr WORD VK_CANCEL = 0x03;
constexpr WORD VK_MBUTTON = 0x04;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
// The Alt key. Pressed with another key it normally produces the WM_SYSKEY messages instead of the
// WM_KEY ones.
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_SELECT = 0x29;
constexpr WORD VK_PRINT = 0x2A;
constexpr WORD VK_EXECUTE = 0x2B;
constexpr WORD VK_SNAPSHOT = 0x2C;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_HELP = 0x2F;
constexpr WORD VK_LWIN = 0x5B;
constexpr WORD VK_RWIN = 0x5C;
constexpr WORD VK_APPS = 0x5D;
// The digits of the numeric pad follow in order, so digit n is VK_NUMPAD0 + n: 5 is 0x65. The main
// row instead uses the characters' ASCII codes.
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SEPARATOR = 0x6C;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
// Function keys are consecutive: Fn is VK_F1 + n - 1, which gives 0x79 for F10.
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F2 = 0x71;
constexpr WORD VK_F3 = 0x72;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F5 = 0x74;
constexpr WORD VK_F6 = 0x75;
constexpr WORD VK_F7 = 0x76;
constexpr WORD VK_F8 = 0x77;
constexpr WORD VK_F9 = 0x78;
constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_F11 = 0x7A;
constexpr WORD VK_F12 = 0x7B;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;
// The sided codes are for GetKeyState and GetAsyncKeyState. Key messages carry the common
// VK_SHIFT, VK_CONTROL or VK_MENU in wParam.
constexpr WORD VK_LSHIFT = 0xA0;
constexpr WORD VK_RSHIFT = 0xA1;
constexpr WORD VK_LCONTROL = 0xA2;
constexpr WORD VK_RCONTROL = 0xA3;
constexpr WORD VK_LMENU = 0xA4;
constexpr WORD VK_RMENU = 0xA5;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so the two answers cannot be told apart. A control can decide
// per key by looking at the message passed with WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Key message lParam bits.
constexpr LPARAM KF_EXTENDED = 0x0100;
// These masks fit the high word of lParam, not lParam itself, so shift first. With lParam
// 0x40000000, (lParam >> 16) & KF_REPEAT is 0x4000; masking the unshifted value would test bits of
// the repeat count.
constexpr LPARAM KF_ALTDOWN = 0x2000;
constexpr LPARAM KF_REPEAT = 0x4000;
constexpr LPARAM KF_UP = 0x8000;

// System metrics (the classic values of Windows 2000 unless configured).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_MOUSEPRESENT = 19;
// The height of the arrow button on a vertical bar; SM_CXVSCROLL is the width of the bar. The
// horizontal pair is mirrored: SM_CYHSCROLL is thickness, SM_CXHSCROLL the arrow's width.
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
// How far the pointer may stray from the press point before a click turns into a drag. Starting
// the drag at the first mouse move would make ordinary clicks hard to perform.
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_MOUSEWHEELPRESENT = 75;
// Can be negative when a monitor lies left of or above the primary one, since the primary
// monitor's top left corner is the origin. Do not treat a negative coordinate as off screen.
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_SAMEDISPLAYFORMAT = 81;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;

// SystemParametersInfo.
constexpr UINT SPI_GETBEEP = 0x0001;
// The action decides what pvParam must point to: a LOGFONTW here, a NONCLIENTMETRICSW for the next
// one, a RECT for the work area, a BOOL or integer for most others. It is an untyped pointer, so
// the compiler cannot catch a variable that is too small.
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_SETWORKAREA = 0x002F;
constexpr UINT SPI_GETSHOWSOUNDS = 0x0038;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
// Lines to scroll per WHEEL_DELTA. 0 means no scrolling and 0xFFFFFFFF means a page at a time, so
// handle these before multiplying.
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
constexpr UINT SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006;
constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_GETHOTTRACKING = 0x100E;
constexpr UINT SPI_GETMENUFADE = 0x1012;
constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
constexpr UINT SPI_GETCURSORSHADOW = 0x101A;
constexpr UINT SPI_GETFLATMENU = 0x1022;
constexpr UINT SPI_GETDROPSHADOW = 0x1024;

// Monitors.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
// Gives the closest monitor even when the window or point lies outside all of them;
// MONITOR_DEFAULTTONULL gives null there, which the caller has to check.
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

// Scroll bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// Meant for showing and enabling bars. The calls that read or set a range or position work on one
// bar at a time.
constexpr int SB_BOTH = 3;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Equals 0x17. SIF_DISABLENOSCROLL, 0x08, is left out because it asks for behaviour and names no
// field: with it a bar that has nothing to scroll is disabled rather than removed.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr WORD SB_LINEUP = 0;
// The horizontal names repeat the vertical numbers, so one handler can serve WM_HSCROLL and
// WM_VSCROLL; the message tells the direction.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged, and SB_THUMBPOSITION once it is released. The
// position in the message has 16 bits; for longer ranges read nTrackPos through GetScrollInfo.
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_LTUP = 1;
constexpr UINT ESB_DISABLE_LEFT = 1;
constexpr UINT ESB_DISABLE_UP = 1;
constexpr UINT ESB_DISABLE_RTDN = 2;
constexpr UINT ESB_DISABLE_RIGHT = 2;
constexpr UINT ESB_DISABLE_DOWN = 2;
// The two single bits together, 1 | 2. These name the arrows to disable, so 0 enables both.
constexpr UINT ESB_DISABLE_BOTH = 3;

// Cursors and icons by number.
inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) { return reinterpret_cast<LPCWSTR>(id); }
// True when the pointer value fits in 16 bits: 32512 is 0x7F00 and shifts to 0. Check this before
// reading a name as a string, as a number in pointer form does not point at characters. A null
// pointer passes the test as number 0.
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline const LPCWSTR IDC_SIZE = MAKEINTRESOURCEW(32640);
inline const LPCWSTR IDC_ICON = MAKEINTRESOURCEW(32641);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline const LPCWSTR IDC_HELP = MAKEINTRESOURCEW(32651);
// The same number as IDC_ARROW. The loading function decides whether it is a cursor or an icon, so
// a mix-up compiles and yields the wrong kind of object.
inline const LPCWSTR IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDI_HAND = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDI_ASTERISK = MAKEINTRESOURCEW(32516);
// Copies the value of the constant defined above, so it must stay below it: inline variables are
// initialised in the order they appear.
inline const LPCWSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCWSTR IDI_ERROR = IDI_HAND;
inline const LPCWSTR IDI_INFORMATION = IDI_ASTERISK;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// Clipboard formats, global memory.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
constexpr UINT GMEM_FIXED = 0x0000;
// The handle of movable memory is not an address; get one from GlobalLock. GMEM_FIXED is zero and
// thus the absence of this bit.
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// WM_HELP.
constexpr int HELPINFO_WINDOW = 0x0001;
constexpr int HELPINFO_MENUITEM = 0x0002;

// Message boxes and beeps.
constexpr UINT MB_OK = 0x00000000;
// The icon kinds are numbers in a four-bit field, not separate bits: MB_ICONEXCLAMATION, 0x30, is
// also MB_ICONHAND | MB_ICONQUESTION. Compare type & 0xF0 with the wanted value.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;

// Input method.
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
// Asks for the given position exactly, without the input method moving its window away from it.
constexpr DWORD CFS_FORCE_POSITION = 0x0020;
// WM_IME_NOTIFY codes.
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;
constexpr WPARAM IMN_SETCOMPOSITIONWINDOW = 0x000B;

// ---- Structures ----
struct WNDCLASSEXW {
    // The size tells the callee which layout it is given. The default fills it in for a structure
    // declared with empty braces or none; clearing the structure with memset or initialising it
    // with {0} overwrites it with 0. The same holds for the other structures below that start with
    // their size.
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    // Zero-filled bytes added to each window, reached by offsets from 0 with SetWindowLongPtrW.
    // cbClsExtra is one block for the class and is shared by all its windows.
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    // With a null brush the default handling of WM_ERASEBKGND paints nothing, so the window must
    // cover its whole client area itself or old pixels stay visible.
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

// The older form, without the size and the small icon. As the first field differs, a pointer to
// one form cannot stand in for the other.
struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};

// What the window's procedure receives through lParam in WM_NCCREATE and WM_CREATE. The size and
// position fields run cy, cx, y, x, the reverse of CreateWindowExW's arguments, so fill them by
// name rather than by position.
struct CREATESTRUCTW {
    // The param argument of CreateWindowExW, passed through untouched. It is the usual way to hand
    // an object pointer to the procedure, which can store it under GWLP_USERDATA for later
    // messages.
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    // Signed, unlike the DWORD given at creation, so a WS_POPUP window shows a negative style.
    // Test bits; do not compare by size.
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// WM_WINDOWPOSCHANGING may alter this before it takes effect; WM_WINDOWPOSCHANGED reports the
// outcome. Look at flags first: with SWP_NOMOVE or SWP_NOSIZE set, the matching coordinates carry
// no new value.
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// On entry rgrc holds the new window rectangle, the old window rectangle and the old client
// rectangle. The handler replaces rgrc[0] with the new client rectangle. When wParam is FALSE,
// lParam points to a single RECT, and treating it as this structure would read past its end.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

// Arrives filled with defaults in WM_GETMINMAXINFO, so a handler changes just the limits it cares
// about. It can come before WM_NCCREATE, when the window's own data is not attached yet.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// styleNew may be edited during WM_STYLECHANGING to alter the change before it is made; in
// WM_STYLECHANGED it is a report.
struct STYLESTRUCT {
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

// Filled by BeginPaint and given back unchanged to EndPaint. A nonzero fErase means the background
// has not been erased and the painting code must do it. rcPaint is in client coordinates and
// bounds the area that needs drawing.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

// rcNormalPosition is the restored position even while the window is minimised or maximised. For
// windows without WS_EX_TOOLWINDOW it counts from the work area's corner, so exchanging it with
// GetWindowRect values shifts the window when a taskbar sits at the top or left.
struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = HOVER_DEFAULT;
};

struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd = nullptr;
    UINT wHitTestCode = 0;
    ULONG_PTR dwExtraInfo = 0;
};

// rcWork is rcMonitor without taskbars and docked bars. Place popups by rcWork, and use both with
// their own left and top, which are not 0 on secondary monitors.
struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};

// fMask chooses which fields a call reads or fills. The highest position a user can reach is nMax
// - nPage + 1 when a page is set: for 0 to 99 and a page of 20 it is 80.
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    // Unsigned, so int fields mixed with it in one expression turn unsigned. Cast it to int first,
    // or a limit that should be negative becomes a huge number.
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// iContextType decides what hItemHandle is: a window for HELPINFO_WINDOW, a menu for
// HELPINFO_MENUITEM. MousePos is in screen coordinates.
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = 0;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;
    DWORD_PTR dwContextId = 0;
    POINT MousePos;
};

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
};
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct NONCLIENTMETRICSW {
    UINT cbSize = sizeof(NONCLIENTMETRICSW);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
};

// dwStyle selects the field that counts: ptCurrentPos for CFS_POINT, rcArea as well for CFS_RECT.
// Both are in client coordinates of the window.
struct COMPOSITIONFORM {
    DWORD dwStyle = 0;
    POINT ptCurrentPos;
    RECT rcArea;
};

using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);
using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data);

// ---- Rectangles (the system's helpers) ----
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dest, const RECT* src);
// Empty means no width or no height, including right < left, and not just all zeros.
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
// Left and top belong to the rectangle, right and bottom do not. Of 0,0,10,10 the point (9,9) is
// inside and (10,9) is not, so adjoining rectangles never share a point.
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// Moves each side by the amount, so the width changes by twice dx; negative values shrink.
// Shrinking 0,0,4,4 by 3 gives 3,3,1,1, which is empty.
BOOL InflateRect(RECT* rect, int dx, int dy);
// FALSE and an empty result when the two do not overlap.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
// An empty input is ignored, which lets a loop start from an empty rectangle and gather an
// enclosing one.
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
// A rectangle can hold the result only when b covers a in full width or full height. Otherwise, as
// with a corner or a hole, dest is a copy of a.
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b);

// ---- Classes ----
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
ATOM RegisterClassW(const WNDCLASSW* wc);
// FALSE while windows of the class exist or for an unknown class.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount);
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
// Changes the value for the whole class, existing windows included. To alter one window, use
// SetWindowLongPtrW.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);

// ---- Windows ----
// The system's own class names work too: "#32770" (dialogs) stands for a plain window.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// The smallest int, a marker and not a coordinate. Check for it before any arithmetic on position
// or size.
constexpr int CW_USEDEFAULT = int(0x80000000);
// Destroys the window, its children and the windows it owns. Allowed from inside the window's
// own handler: the handler finishes on a window that no longer answers.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Needs WS_VISIBLE on the window and on its ancestors, so a shown child of a hidden parent answers
// FALSE. Read the style bit to learn the window's own state.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// The result tells whether the window was disabled before, not whether the call worked. Enable an
// owner before destroying its modal popup, or activation passes to some other window.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
// True for descendants at any depth, but not when both handles are the same window.
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsWindowUnicode(HWND hwnd);
HWND GetDesktopWindow();
// A child's parent, a top-level window's owner.
HWND GetParent(HWND hwnd);
// Leaves WS_CHILD and WS_POPUP as they are; the caller adjusts them to match the new place in the
// tree.
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetLastActivePopup(HWND hwnd);
// The callback goes on with TRUE and stops the walk with FALSE. lParam reaches it unchanged and
// usually points to where results are gathered.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Answers the previous value, which a replacement window procedure must keep in order to forward
// messages with CallWindowProcW. 0 may be a failure or simply the old value.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
// LONG has 32 bits, so on a 64-bit build a pointer or procedure stored this way is cut off. Use
// the Ptr form for those and this one for styles and ids.
LONG SetWindowLongW(HWND hwnd, int index, LONG value);

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// maxCount includes the terminating zero. A buffer for the whole text takes GetWindowTextLengthW
// plus 1; a smaller one receives shortened text.
int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount);
int GetWindowTextLengthW(HWND hwnd);

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
HANDLE GetPropW(HWND hwnd, LPCWSTR name);
// Returns the stored value and drops the entry. What the value refers to is not freed, so its
// owner does that, at the latest while the window is being destroyed.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// A procedure made by MakeObjectInstance runs only through CallWindowProc, as the system's
// own procedure handles must be called.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Messages a procedure does not handle must come here; the frame, activation and closing depend on
// it.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers a message number that is the same for every caller with the same name.
UINT RegisterWindowMessageW(LPCWSTR name);
BOOL InSendMessage();

// ---- Positions, sizes, z-order ----
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Left and top are 0, so right and bottom are the client width and height. GetWindowRect answers
// screen coordinates, and the two cannot be compared without a conversion.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// Answers the horizontal offset in the low word and the vertical one in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Tells whether the window was visible before, so FALSE is normal at the first showing.
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
// Turns a wanted client rectangle into the window rectangle around it. Starting from 0,0, left and
// top come out negative, so take the size as right - left and bottom - top. Scroll bars are not
// counted.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HDWP BeginDeferWindowPos(int count);
// Continue with the handle this returns, as it may differ from the one passed in. After a null
// result the batch is lost and EndDeferWindowPos must not be called.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);
// The window region (window coordinates) becomes the system's: the caller must not delete it.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window region into region; ERROR when the window has none.
int GetWindowRgn(HWND hwnd, HRGN region);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);

// ---- Painting ----
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Coordinates are the client area's, and a null region means all of it. Calls add up in one update
// region, painted later by a single WM_PAINT.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Sends WM_PAINT straight to the procedure when something is invalid and does nothing otherwise.
// Do not call it while the data to be drawn is half changed.
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Belongs in the WM_PAINT handler alone. It marks the update region as valid; a handler that
// paints through GetDC without validating gets WM_PAINT again and again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Covers the whole window including the frame, with 0,0 at the window's corner instead of the
// client area's. It too ends with ReleaseDC.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags);
// One window can be locked at a time, and a null handle unlocks it.
BOOL LockWindowUpdate(HWND hwnd);

// ---- Focus, activation, capture ----
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Sends mouse input to this window even outside its area, until it is released or another window
// takes it. End a drag on WM_CAPTURECHANGED as well as on button up, or a lost capture leaves the
// drag running.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
// Forwards to TrackMouseEvent, so code written for either name behaves the same.
inline BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track) { return TrackMouseEvent(track); }
BOOL FlashWindow(HWND hwnd, BOOL invert);

// ---- Keyboard and mouse state ----
// High bit set while down, low bit toggled by each press, as of the input last retrieved.
SHORT GetKeyState(int virtualKey);
// The state at the moment of the call rather than at the last retrieved message. SHORT is signed,
// so a result below 0 means the key is down.
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(BYTE* keyState);
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);
// x is in the low word and y in the high word, each a signed 16-bit screen coordinate. Sign-extend
// them, or -10 on a monitor to the left is read as 65526.
DWORD GetMessagePos();
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);
BOOL MessageBeep(UINT type);

// ---- Caret ----
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
// Hiding counts up: two calls need two ShowCaret calls. A new caret starts hidden. Create it when
// the focus arrives and destroy it when the focus leaves, as it is a shared resource.
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* pt);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);

// ---- Monitors, metrics, version ----
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
// 0 can be a real value or mean an unknown index.
int GetSystemMetrics(int index);
// The values the module asks for; SPI_GETWORKAREA answers the primary monitor's work area.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);
// Windows 2000: major version 5, minor 0.
BOOL GetVersionExW(OSVERSIONINFOW* info);
DWORD GetVersion();
namespace velmora::win {
// The Windows version the platform reports (5.0, Windows 2000, unless a test or setting changes it).
void SetReportedWindowsVersion(DWORD major, DWORD minor);
// The character set of the system's default font (ANSI_CHARSET, 0, unless set).
BYTE SystemDefaultCharset();
void SetSystemDefaultCharset(BYTE charset);
}  // namespace velmora::win

// ---- Cursors and icons ----
// The standard cursors and icons by number (instance nil); registered ones by name or number.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// Returns the cursor shown before, for restoring later; null removes the pointer from the screen.
// The default handling of WM_SETCURSOR sets the class cursor again at the next mouse move.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Works on a counter and shows the pointer while it is 0 or more, so each hide must be matched by
// one show.
int ShowCursor(BOOL show);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// The copy belongs to the caller, who ends it with DestroyIcon.
HICON CopyIcon(HICON icon);

// ---- Clipboard and global memory ----
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL memory);
// FALSE is also the answer when the last lock is gone, so it is no sign of failure by itself. The
// address from GlobalLock must not be used after that.
BOOL GlobalUnlock(HGLOBAL memory);
// Null means success; a failed call gives the handle back.
HGLOBAL GlobalFree(HGLOBAL memory);
// May be more than was asked for, so it is an upper bound for text, whose end is its terminating
// zero.
size_t GlobalSize(HGLOBAL memory);
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Clears the contents and makes the window that opened the clipboard its owner. Call it between
// OpenClipboard and the first SetClipboardData.
BOOL EmptyClipboard();
// The clipboard owns the data from then on (global memory, or a bitmap for CF_BITMAP).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle still belongs to the clipboard: do not free it, and copy the contents before
// CloseClipboard.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormatW(LPCWSTR name);
int CountClipboardFormats();
HWND GetClipboardOwner();

// ---- Scroll bars of windows (WS_HSCROLL, WS_VSCROLL) ----
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// Set fMask before the call; fields it does not name keep what they held.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// bar takes the SB_ values and arrows the ESB_ values. Both are UINT, so swapped arguments
// compile.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// ---- Dropped files (WM_DROPFILES) ----
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF answers the number of files; otherwise the length of that name, copied when
// buffer is given (UTF-16, zero-terminated, at most size - 1 characters).
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// The point is in client coordinates, and the result tells whether the drop fell in the client
// area.
BOOL DragQueryPoint(HDROP drop, POINT* pt);
// Frees the drop, so read the names and the point first and call this once at the end.
void DragFinish(HDROP drop);

// ---- Input method ----
HIMC ImmGetContext(HWND hwnd);
// Ends the use of a context from ImmGetContext, on every path that obtained one.
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
// GCS_RESULTSTR: the bytes of the result of the composition being delivered (buffer nil: the
// size in bytes).
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes);
BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC context, COMPOSITIONFORM* form);
// A null context turns the input method off for the window. Keep the returned previous one to turn
// it on again.
HIMC ImmAssociateContext(HWND hwnd, HIMC context);
// The font the composition is shown in; ImmGetCompositionFontW reads it back.
BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font);
BOOL ImmGetCompositionFontW(HIMC context, LOGFONTW* font);
