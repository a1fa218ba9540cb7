// Window classes, creation and destruction, the tree and its queries, window values, text,
// properties and procedures.
#include "platform/gdi/Gdi.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <unistd.h>
#include <unordered_map>

namespace velmora::win {
namespace {

// Builds the lookup key for classes, registered messages and named properties. Subtracting 32
// raises only the ASCII letters a to z, so "Edit" and "EDIT" share the key "EDIT", while an
// accented letter keeps its case. A null name gives an empty key.
std::u16string FoldName(LPCWSTR name) {
    std::u16string s;
    if (!name) return s;
    for (; *name; ++name) s.push_back(*name >= u'a' && *name <= u'z' ? char16_t(*name - 32) : *name);
    return s;
}

// Windows holds the owning references, while the Parent, Owner and Children links between windows
// are raw pointers. Classes sit behind unique_ptr, so a TWindowClass pointer kept in a window
// stays valid while other classes are added or removed.
struct TWindowTable {
    std::unordered_map<HWND, std::shared_ptr<TWindow>> Windows;
    std::map<std::u16string, std::unique_ptr<TWindowClass>> Classes;
    ATOM NextAtom = 0xC000;
    std::map<std::u16string, UINT> RegisteredMessages;
    UINT NextMessage = 0xC000;
    // Maps a token from MakeObjectInstance to its method. Shared ownership lets a call in progress
    // outlive the removal of its entry.
    std::unordered_map<WNDPROC, std::shared_ptr<TWndMethod>> Instances;
    int SendDepth = 0;
    // Counts default placements, so each new window is offset from the one before;
    // DestroyAllWindows sets it back to 0.
    int DefaultPlacement = 0;
};

// Built on first use, so it does not depend on the order in which source files initialise their
// statics.
TWindowTable& Table() {
    static TWindowTable table;
    return table;
}

// The root of the window tree. It is created once, is never freed and never enters
// Table().Windows, which is why FindWindowOf and HoldWindow treat it separately.
TWindow& DesktopWindow() {
    static TWindow* desktop = [] {
        auto* w = new TWindow;
        w->Handle = AllocateHandle();
        w->Style = WS_VISIBLE | WS_CLIPCHILDREN;
        RegisterMessageTarget(w->Handle, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        return w;
    }();
    // Read again on each call, so a change of screen layout shows up at the next use. Client has
    // the same size but starts at 0,0.
    const RECT screen = VirtualScreenRect();
    desktop->Rect = screen;
    desktop->Client = RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top};
    return *desktop;
}

// Takes either a name or an atom passed in place of the pointer. The map is keyed by folded name,
// so an atom needs a walk through all classes.
TWindowClass* FindClassOf(LPCWSTR name) {
    auto& classes = Table().Classes;
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = ATOM(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, c] : classes)
            if (c->Atom == atom) return c.get();
        return nullptr;
    }
    auto it = classes.find(FoldName(name));
    return it == classes.end() ? nullptr : it->second.get();
}

// The system's dialog class stands for a plain window here.
void EnsureSystemClasses() {
    // Runs its body once. If the class is unregistered later, the flag stays set and nothing
    // registers it again.
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.cbWndExtra = 30;
    wc.lpszClassName = u"#32770";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
}

LRESULT DispatchToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Children is kept in z-order with the topmost window at the front, and drawing order, GetWindow
// and enumeration rely on that.
void InsertChild(TWindow* parent, TWindow* child, bool atTop) {
    auto& list = parent->Children;
    if (!atTop) {
        list.push_back(child);
        return;
    }
    // Top-level windows that are not topmost go below the topmost ones.
    auto pos = list.begin();
    // With topmost windows T1 and T2 above A, a new ordinary window B gives T1, T2, B, A. A
    // topmost window, or a child inside a form, goes straight to the front.
    if (parent->IsDesktop() && !(child->ExStyle & WS_EX_TOPMOST))
        while (pos != list.end() && ((*pos)->ExStyle & WS_EX_TOPMOST)) ++pos;
    list.insert(pos, child);
}

// Removes only the entry in the parent's list. The window's own Parent pointer is left as it was,
// so a caller that moves the window must set it.
void Unlink(TWindow* window) {
    if (window->Parent) std::erase(window->Parent->Children, window);
}

// A default x also replaces y, and a default width also replaces height; the two pairs are decided
// independently. Everything is measured against the work area of the first monitor in the layout.
RECT DefaultTopLevelRect(int x, int y, int width, int height) {
    const RECT work = MonitorLayout().front().Work;
    int& n = Table().DefaultPlacement;
    if (x == CW_USEDEFAULT) {
        // The offset wraps after eight windows, running from 0 to 182 pixels. The fourth default
        // window has n = 3, so it lands 78 pixels right of and below the work area's corner.
        const int step = 26 * (n++ % 8);
        x = work.left + step;
        y = work.top + step;
    }
    if (width == CW_USEDEFAULT) {
        // For a work area of 1920 by 1040 this gives a window of 1440 by 780.
        width = (work.right - work.left) * 3 / 4;
        height = (work.bottom - work.top) * 3 / 4;
    }
    return RECT{x, y, x + width, y + height};
}

void DestroyTree(TWindow* window);

// Takes a window out of every structure that refers to it, after its last message. Painting state,
// DCs, caret and input context go while the window and its handle are still registered.
void Finish(TWindow* window) {
    ForgetWindowPaint(window);
    ReleaseWindowDCs(window);
    ForgetCaret(window);
    ForgetImeContext(window->Handle);
    Unlink(window);
    // Top-level windows owned by this one lose their Owner pointer, which would otherwise point to
    // freed memory.
    for (TWindow* w : std::vector<TWindow*>(Desktop()->Children))
        if (w->Owner == window) w->Owner = nullptr;
    UnregisterMessageTarget(window->Handle);
    // Balances the increment in CreateWindowExW; UnregisterClassW refuses a class until this count
    // is back at 0.
    if (window->Class) --window->Class->WindowCount;
    if (window->Region) {
        DeleteObject(window->Region);
        window->Region = nullptr;
    }
    NoteWindowGone(window);
    window->Destroyed = true;
    // Comes last because it may drop the final reference and free the window.
    Table().Windows.erase(window->Handle);
}

// Sends the messages in the Win32 order. For a parent P with a child C that is WM_DESTROY to P,
// WM_DESTROY and WM_NCDESTROY to C, then WM_NCDESTROY to P, so P can still reach its children in
// WM_DESTROY.
void DestroyTree(TWindow* window) {
    // Finish erases the table's reference, so this one keeps the object valid until the function
    // returns.
    std::shared_ptr<TWindow> hold = HoldWindow(window);
    window->Destroying = true;
    ForgetInputWindow(window);
    SendTo(window, WM_DESTROY, 0, 0);
    // Loops over a copy, because each destroyed child removes itself from Children.
    for (TWindow* child : std::vector<TWindow*>(window->Children))
        if (!child->Destroyed) DestroyTree(child);
    SendTo(window, WM_NCDESTROY, 0, 0);
    Finish(window);
}

}  // namespace

TWindow* Desktop() { return &DesktopWindow(); }

// Turns a handle into a window, or null if it is null, unknown or already destroyed. A window that
// is only Destroying is still found, so its handlers can use the handle during WM_DESTROY. The
// desktop is returned only to callers that ask for it.
TWindow* FindWindowOf(HWND hwnd, bool allowDesktop) {
    if (!hwnd) return nullptr;
    if (hwnd == DesktopWindow().Handle) return allowDesktop ? &DesktopWindow() : nullptr;
    auto& windows = Table().Windows;
    auto it = windows.find(hwnd);
    if (it == windows.end() || it->second->Destroyed) return nullptr;
    return it->second.get();
}

// Gives a second owner to code that sends messages and then touches the window again, since a
// handler may destroy it. The desktop yields null and needs no hold, because it is never freed.
std::shared_ptr<TWindow> HoldWindow(TWindow* window) {
    if (!window || window->IsDesktop()) return nullptr;
    auto it = Table().Windows.find(window->Handle);
    return it == Table().Windows.end() ? nullptr : it->second;
}

// Climbs until the parent is the desktop. A button inside a panel gives the form, and a child
// window moved to the desktop gives itself.
TWindow* TopLevelOf(TWindow* window) {
    while (window && window->Parent && !window->Parent->IsDesktop()) window = window->Parent;
    return window;
}

// Starts at the parent, so a window is not its own ancestor.
bool IsAncestorOf(const TWindow* ancestor, const TWindow* window) {
    for (const TWindow* w = window ? window->Parent : nullptr; w; w = w->Parent)
        if (w == ancestor) return true;
    return false;
}

// Needs WS_VISIBLE on the window and on each parent below the desktop, so a visible button on a
// hidden form is not showing. Owners do not count. Null gives false.
bool IsShowing(const TWindow* window) {
    for (const TWindow* w = window; w && !w->IsDesktop(); w = w->Parent)
        if (!(w->Style & WS_VISIBLE)) return false;
    return window != nullptr;
}

bool IsEnabledWindow(const TWindow* window) { return window && !(window->Style & WS_DISABLED); }

// One disabled parent is enough to block input: a button on a disabled form takes none, although
// IsEnabledWindow says true for the button itself.
bool TakesInput(const TWindow* window) {
    for (const TWindow* w = window; w && !w->IsDesktop(); w = w->Parent)
        if (!IsEnabledWindow(w)) return false;
    return window != nullptr;
}

// Picks out top-level windows that must not become active: a child style moved to the desktop, an
// explicit WS_EX_NOACTIVATE, or a topmost popup without a caption.
bool IsDropDown(const TWindow* top) {
    if (!top || !top->IsTopLevel()) return false;
    if ((top->Style & WS_CHILD) || (top->ExStyle & WS_EX_NOACTIVATE)) return true;
    // WS_CAPTION is two bits, one of them WS_BORDER. Comparing with the whole mask makes a popup
    // with just a border count as having no caption.
    return (top->ExStyle & WS_EX_TOPMOST) && (top->Style & WS_POPUP) && (top->Style & WS_CAPTION) != WS_CAPTION;
}

// Works with ClientOrigin, each calling the other one level up until the desktop ends the
// recursion. With the desktop at 0,0, a form at 100,50, its client area at 8,30 and a button at
// 10,20, the button's origin is 118,100.
POINT WindowOrigin(const TWindow* window) {
    if (!window || window->IsDesktop()) return POINT{0, 0};
    const POINT parent = ClientOrigin(window->Parent);
    return POINT{parent.x + window->Rect.left, parent.y + window->Rect.top};
}

POINT ClientOrigin(const TWindow* window) {
    if (!window) return POINT{0, 0};
    // The desktop's Client starts at 0,0, so its place on the screen has to come from Rect.
    if (window->IsDesktop()) return POINT{window->Rect.left, window->Rect.top};
    const POINT origin = WindowOrigin(window);
    return POINT{origin.x + window->Client.left, origin.y + window->Client.top};
}

RECT ScreenWindowRect(const TWindow* window) {
    const POINT o = WindowOrigin(window);
    return RECT{o.x, o.y, o.x + window->Width(), o.y + window->Height()};
}

RECT ScreenClientRect(const TWindow* window) {
    const POINT o = ClientOrigin(window);
    return RECT{o.x, o.y, o.x + window->Client.right - window->Client.left,
                o.y + window->Client.bottom - window->Client.top};
}

// Measures from the outer corner of the top-level window, frame included. For a form whose client
// area starts at 8,30, asking for its own client origin gives 8,30 and not 0,0.
POINT OriginInTopLevel(const TWindow* window, bool client) {
    const TWindow* top = TopLevelOf(const_cast<TWindow*>(window));
    const POINT topOrigin = WindowOrigin(top);
    const POINT o = client ? ClientOrigin(window) : WindowOrigin(window);
    return POINT{o.x - topOrigin.x, o.y - topOrigin.y};
}

// Sends by handle, and a null or destroyed window simply answers 0. The handler can run any code,
// including DestroyWindow on this window, so callers look at Destroyed again before going on.
LRESULT SendTo(TWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || window->Destroyed) return 0;
    return SendMessage(window->Handle, message, wParam, lParam);
}

// Lets an object's method be stored wherever a WNDPROC is expected. The one-byte allocation stays
// until FreeObjectInstance, so no other method can be given the same address meanwhile.
WNDPROC MakeObjectInstance(TWndMethod method) {
    // A unique address that names the method; only CallWindowProc calls it.
    auto* token = reinterpret_cast<WNDPROC>(new char);
    Table().Instances[token] = std::make_shared<TWndMethod>(std::move(method));
    return token;
}

// Looks the address up before deleting it, so an ordinary function pointer passed here is left
// alone. A call already running keeps its own reference to the method.
void FreeObjectInstance(WNDPROC proc) {
    auto& instances = Table().Instances;
    auto it = instances.find(proc);
    if (it == instances.end()) return;
    instances.erase(it);
    delete reinterpret_cast<char*>(proc);
}

// Returns handles in z-order, topmost first. They are a snapshot, so a handle may be out of date
// by the time it is used.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> list;
    for (TWindow* w : Desktop()->Children) list.push_back(w->Handle);
    return list;
}

bool NeverActivates(HWND topLevel) { return IsDropDown(FindWindowOf(topLevel)); }

bool WindowTakesInput(HWND window) { return TakesInput(FindWindowOf(window)); }

namespace {
// The target behind each window handle. It reads Proc at the moment of delivery, so a procedure
// set through GWL_WNDPROC applies from the next message on.
LRESULT DispatchToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& windows = Table().Windows;
    auto it = windows.find(hwnd);
    if (it == windows.end() || it->second->Destroyed) return 0;
    // Keeps the window alive until its procedure returns, even if that procedure destroys it.
    std::shared_ptr<TWindow> hold = it->second;
    ++Table().SendDepth;
    // The destructor lowers the depth on a normal return and when an exception leaves the
    // procedure.
    struct TDepth {
        ~TDepth() { --Table().SendDepth; }
    } depth;
    return CallWindowProcW(hold->Proc, hwnd, message, wParam, lParam);
}
}  // namespace

// Takes the front window until the desktop has no children. Starting over each round, rather than
// walking the list, copes with owned windows that disappear along with their owner.
void DestroyAllWindows() {
    while (!Desktop()->Children.empty()) {
        TWindow* w = Desktop()->Children.front();
        // DestroyWindow returns at once for a window already being destroyed and would leave it in
        // the list, so this loop would never end. Finish unlinks it directly, without further
        // messages.
        if (w->Destroying) {
            Finish(w);
            continue;
        }
        DestroyWindow(w->Handle);
    }
    // The classes themselves stay registered and can be used again.
    for (auto& [name, c] : Table().Classes) c->WindowCount = 0;
    Table().DefaultPlacement = 0;
}

}  // namespace velmora::win

using namespace velmora::win;

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // The class is stored under its name, so an atom in place of the name is refused. Zero means
    // failure throughout.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
    auto& classes = Table().Classes;
    const std::u16string key = FoldName(wc->lpszClassName);
    // A second registration fails and leaves the first one untouched. Names that differ only in
    // ASCII case count as the same.
    if (classes.count(key)) return 0;
    auto c = std::make_unique<TWindowClass>();
    c->Name = wc->lpszClassName;
    c->Style = wc->style;
    c->WndProc = wc->lpfnWndProc ? wc->lpfnWndProc : DefWindowProcW;
    c->ClsExtra = std::max(0, wc->cbClsExtra);
    // WndExtra later sizes the Extra bytes through a cast to size_t, where a negative number would
    // become a huge one.
    c->WndExtra = std::max(0, wc->cbWndExtra);
    c->Instance = wc->hInstance;
    c->Icon = wc->hIcon;
    c->IconSm = wc->hIconSm;
    c->Cursor = wc->hCursor;
    c->Background = wc->hbrBackground;
    c->Atom = Table().NextAtom++;
    // Read before the move in the next statement, which leaves c empty.
    const ATOM atom = c->Atom;
    classes.emplace(key, std::move(c));
    return atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) return 0;
    // Converts to the extended structure so that both forms follow the same rules.
    WNDCLASSEXW ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    TWindowClass* c = FindClassOf(className);
    // Windows point to their class directly, so a class with living windows must stay.
    if (!c || c->WindowCount > 0) return FALSE;
    // className may have been an atom, so the key is rebuilt from the stored name.
    Table().Classes.erase(FoldName(c->Name.c_str()));
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
    // Lets the dialog class be queried before the first window exists.
    EnsureSystemClasses();
    TWindowClass* c = FindClassOf(className);
    if (!c || !wc) return FALSE;
    wc->style = c->Style;
    wc->lpfnWndProc = c->WndProc;
    wc->cbClsExtra = c->ClsExtra;
    wc->cbWndExtra = c->WndExtra;
    wc->hInstance = c->Instance;
    wc->hIcon = c->Icon;
    wc->hIconSm = c->IconSm;
    wc->hCursor = c->Cursor;
    wc->hbrBackground = c->Background;
    wc->lpszMenuName = nullptr;
    // Points into the class itself, so the string is valid only while the class stays registered.
    wc->lpszClassName = c->Name.c_str();
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc) {
    WNDCLASSEXW ex;
    if (!wc || !GetClassInfoExW(instance, className, &ex)) return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = ex.lpszClassName;
    return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !name || maxCount <= 0) return 0;
    // Leaves room for the terminator, which is not counted in the result. For "#32770" and a
    // maxCount of 4 the buffer gets "#32" and the result is 3.
    const int n = std::min<int>(int(w->Class->Name.size()), maxCount - 1);
    std::copy_n(w->Class->Name.begin(), n, name);
    name[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return 0;
    TWindowClass* c = w->Class;
    switch (index) {
        case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->Background);
        case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->Cursor);
        case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c->Icon);
        case GCL_HICONSM: return reinterpret_cast<ULONG_PTR>(c->IconSm);
        case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->WndProc);
        case GCL_STYLE: return c->Style;
        case GCL_CBWNDEXTRA: return ULONG_PTR(c->WndExtra);
        case GCL_CBCLSEXTRA: return ULONG_PTR(c->ClsExtra);
        default: return 0;
    }
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return 0;
    // Read first, because the switch overwrites the value that must be returned.
    const ULONG_PTR old = GetClassLongPtrW(hwnd, index);
    TWindowClass* c = w->Class;
    switch (index) {
        case GCL_HBRBACKGROUND: c->Background = reinterpret_cast<HBRUSH>(value); break;
        case GCL_HCURSOR: c->Cursor = reinterpret_cast<HCURSOR>(value); break;
        case GCL_HICON: c->Icon = reinterpret_cast<HICON>(value); break;
        case GCL_HICONSM: c->IconSm = reinterpret_cast<HICON>(value); break;
        // Affects only windows created afterwards; existing ones hold their own copy in Proc.
        case GCL_WNDPROC: c->WndProc = reinterpret_cast<WNDPROC>(value); break;
        case GCL_STYLE: c->Style = UINT(value); break;
        // The extra byte counts can be read but not changed here, so they end up in this case.
        default: return 0;
    }
    return old;
}

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Creation runs in stages: resolve class and parent, register and link the window, then send
    // the creation messages. Each message may destroy the window, hence the repeated checks of
    // Destroyed; holder keeps the object readable for them.
    EnsureSystemClasses();
    InstallInputCooker();
    TWindowClass* cls = FindClassOf(className);
    if (!cls) return nullptr;
    TWindow* parent = nullptr;
    TWindow* owner = nullptr;
    // For a child, parentHandle is the parent in the tree and must be a real window. Otherwise it
    // names the owner, and the window hangs under the desktop.
    if (style & WS_CHILD) {
        parent = FindWindowOf(parentHandle, true);
        if (!parent || parent->IsDesktop()) return nullptr;
    } else {
        if (parentHandle && parentHandle != HWND_MESSAGE) {
            // Owners are always stored as top-level windows: passing a button's handle makes its
            // form the owner.
            owner = TopLevelOf(FindWindowOf(parentHandle));
            if (!owner) return nullptr;
        }
        parent = Desktop();
        // Overlapped windows always clip their siblings and have a caption.
        if (!(style & WS_POPUP)) style |= WS_CLIPSIBLINGS | WS_CAPTION;
        style |= WS_CLIPSIBLINGS;
    }

    auto holder = std::make_shared<TWindow>();
    TWindow* w = holder.get();
    w->Handle = AllocateHandle();
    w->Class = cls;
    // Visibility is held back until the creation messages are done, and ShowWindow at the end
    // turns it on. The CREATESTRUCT still carries the style as requested.
    w->Style = style & ~WS_VISIBLE;
    w->ExStyle = exStyle;
    w->Parent = parent;
    w->Owner = owner;
    w->Proc = cls->WndProc;
    w->Instance = instance;
    w->Extra.assign(size_t(cls->WndExtra), 0);
    // For a child the menu argument carries the control id that GetDlgItem looks for.
    if (style & WS_CHILD) w->Id = reinterpret_cast<LONG_PTR>(menu);
    if (parent->IsDesktop() && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) {
        w->Rect = DefaultTopLevelRect(x, y, width, height);
    } else {
        // Only a child gets here with a default position or size, and it gets 0 for both values of
        // the pair.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
        // Negative sizes become 0, so right is never less than left.
        w->Rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    }
    w->NormalRect = w->Rect;
    w->Client = DefaultClientRect(w->Style, w->ExStyle, RECT{0, 0, w->Width(), w->Height()});
    ++cls->WindowCount;
    // The table entry and the message target must exist before the first SendTo, which finds the
    // window through its handle.
    Table().Windows[w->Handle] = holder;
    const HWND hwnd = w->Handle;
    // Captures the handle and not the pointer, so a late message finds no window instead of
    // reaching freed memory.
    RegisterMessageTarget(hwnd, [hwnd](HWND, UINT m, WPARAM wp, LPARAM lp) { return DispatchToWindow(hwnd, m, wp, lp); });
    InsertChild(parent, w, true);
    if (owner) owner->LastActivePopup = hwnd;

    // One structure serves WM_NCCREATE and WM_CREATE. It lives on this stack, so a handler must
    // copy what it wants to keep.
    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle;
    cs.cx = w->Width();
    cs.cy = w->Height();
    cs.x = w->Rect.left;
    cs.y = w->Rect.top;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Takes a half-created window down through the normal path, unless a handler has already
    // destroyed it.
    auto fail = [&]() -> HWND {
        if (!w->Destroyed) DestroyWindow(hwnd);
        return nullptr;
    };
    if (parent->IsDesktop() && (style & (WS_THICKFRAME | WS_CAPTION)) == (WS_THICKFRAME | WS_CAPTION)) {
        MINMAXINFO info{};
        SendTo(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    // A handler cancels creation by answering 0 to WM_NCCREATE, or -1 to WM_CREATE below. The
    // caller then gets a null handle.
    if (!SendTo(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || w->Destroyed) return fail();
    RecalcNonClient(w);
    if (w->Destroyed || SendTo(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || w->Destroyed) return fail();
    w->Created = true;
    ResizeSurface(w);
    SendTo(w, WM_SIZE, SIZE_RESTORED,
           MAKELONG(WORD(w->Client.right - w->Client.left), WORD(w->Client.bottom - w->Client.top)));
    // Positions can be negative, so they are stored as signed 16-bit values: -8 travels as 0xFFF8,
    // and the receiver must read each half as signed.
    SendTo(w, WM_MOVE, 0, MAKELONG(WORD(int16_t(w->Rect.left + w->Client.left)), WORD(int16_t(w->Rect.top + w->Client.top))));
    if (w->Destroyed) return nullptr;
    if (w->IsChild() && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendTo(parent, WM_PARENTNOTIFY, MAKELONG(WM_CREATE, WORD(w->Id)), reinterpret_cast<LPARAM>(hwnd));
    if (w->Destroyed) return nullptr;
    // A child is shown without being activated.
    if (style & WS_VISIBLE) ShowWindow(hwnd, w->IsChild() ? SW_SHOWNA : SW_SHOW);
    return w->Destroyed ? nullptr : hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    // A handler may call DestroyWindow again for the same window. That inner call reports success
    // and leaves the work to the outer one.
    if (w->Destroying) return TRUE;
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    // What holds the mouse in it, or was opened for it, ends while it is still whole.
    EndTrackingWith(w);
    if (w->Destroyed || w->Destroying) return TRUE;
    // Set before anything else is destroyed, so calls made from the owned windows' handlers return
    // early.
    w->Destroying = true;
    // Owned windows go first.
    if (w->IsTopLevel())
        for (TWindow* other : std::vector<TWindow*>(Desktop()->Children))
            if (other->Owner == w && !other->Destroying) DestroyWindow(other->Handle);
    if (w->Destroyed) return TRUE;
    // The window is hidden while it is still linked and registered. The flags keep place, size and
    // z-order unchanged.
    if (w->Style & WS_VISIBLE)
        SetWindowPosImpl(w, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (w->Destroyed) return TRUE;
    // Runs after the hiding and before WM_DESTROY, while the window and its owner link still
    // exist.
    ActivateAfterHide(w);
    if (w->IsChild() && !(w->ExStyle & WS_EX_NOPARENTNOTIFY))
        SendTo(w->Parent, WM_PARENTNOTIFY, MAKELONG(WM_DESTROY, WORD(w->Id)), reinterpret_cast<LPARAM>(hwnd));
    if (!w->Destroyed) DestroyTree(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowOf(hwnd, true) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) { return IsShowing(FindWindowOf(hwnd, true)); }

BOOL IsWindowEnabled(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd, true);
    // Looks only at the window's own style; disabled parents do not matter here, unlike in
    // TakesInput.
    return w && IsEnabledWindow(w);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->Style & WS_DISABLED) ? TRUE : FALSE;
    // No change means no WM_ENABLE. The result is the earlier state and not success: enabling an
    // enabled window returns FALSE, enabling a disabled one TRUE.
    if (bool(enable) == !wasDisabled) return wasDisabled;
    if (!enable) {
        // A window losing its input state loses the focus and the capture inside it first.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
        w->Style |= WS_DISABLED;
    } else {
        w->Style &= ~WS_DISABLED;
    }
    SendTo(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    return w && w->Minimized;
}

BOOL IsZoomed(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    return w && w->Maximized;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    TWindow* p = FindWindowOf(parent);
    TWindow* w = FindWindowOf(hwnd);
    if (!p || !w) return FALSE;
    // Only through child links: an owned popup is no child.
    for (TWindow* c = w; c->IsChild(); c = c->Parent)
        if (c->Parent == p) return TRUE;
    return FALSE;
}

BOOL IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

HWND GetDesktopWindow() { return Desktop()->Handle; }

HWND GetParent(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return nullptr;
    if (w->IsChild()) return w->Parent->Handle;
    // Only a popup reports its owner here. An owned overlapped window gives null, although
    // GW_OWNER would name the owner.
    return (w->Style & WS_POPUP) && w->Owner ? w->Owner->Handle : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    TWindow* w = FindWindowOf(child);
    if (!w) return nullptr;
    TWindow* p = newParent ? FindWindowOf(newParent, true) : Desktop();
    // Moving a window below itself or one of its descendants would close a loop in the tree, and
    // walks up through Parent would never end.
    if (!p || p == w || IsAncestorOf(w, p)) return nullptr;
    if (p != w->Parent) {
        std::shared_ptr<TWindow> hold = HoldWindow(w);
        EndTrackingWith(w);
        if (w->Destroyed) return nullptr;
    }
    TWindow* old = w->Parent;
    const HWND oldHandle = old && !old->IsDesktop() ? old->Handle : GetDesktopWindow();
    const bool visible = (w->Style & WS_VISIBLE) != 0;
    // Hidden under the old parent and shown again under the new one, without activation.
    if (visible)
        SetWindowPosImpl(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Taken before the link changes, because Rect is relative to the parent and loses its meaning
    // after the move.
    const POINT screen = WindowOrigin(w);
    ReleaseWindowDCs(w);
    Unlink(w);
    // A child moved to the desktop keeps WS_CHILD: it floats above its form as a drop-down that
    // never becomes active (IsDropDown).
    w->Parent = p;
    const POINT origin = ClientOrigin(p);
    const int width = w->Width(), height = w->Height();
    // Keeps the window at the same place on the screen. At 300,200 under a parent whose client
    // area starts at 120,80, the new Rect starts at 180,120.
    w->Rect = RECT{screen.x - origin.x, screen.y - origin.y, screen.x - origin.x + width, screen.y - origin.y + height};
    InsertChild(p, w, true);
    ResizeSurface(w);
    if (visible) ShowWindow(child, SW_SHOWNA);
    return oldHandle;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    TWindow* w = FindWindowOf(hwnd, true);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front()->Handle;
    if (cmd == GW_OWNER) return w->Owner ? w->Owner->Handle : nullptr;
    // Takes the first match in z-order, so the uppermost usable popup wins.
    if (cmd == GW_ENABLEDPOPUP) {
        for (TWindow* other : Desktop()->Children)
            if (other->Owner == w && IsShowing(other) && IsEnabledWindow(other)) return other->Handle;
        return nullptr;
    }
    if (w->IsDesktop()) return nullptr;
    const auto& siblings = w->Parent->Children;
    const auto it = std::find(siblings.begin(), siblings.end(), w);
    switch (cmd) {
        case GW_HWNDFIRST: return siblings.front()->Handle;
        case GW_HWNDLAST: return siblings.back()->Handle;
        // The list runs from top to bottom, so next means the window below and previous the one
        // above.
        case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : (*(it + 1))->Handle;
        case GW_HWNDPREV: return it == siblings.begin() ? nullptr : (*(it - 1))->Handle;
        default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    TWindow* w = hwnd ? FindWindowOf(hwnd, true) : Desktop();
    return w && !w->Children.empty() ? w->Children.front()->Handle : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return nullptr;
    switch (flags) {
        // Gives the desktop for a top-level window, where GetParent gives an owner or null.
        case GA_PARENT: return w->Parent ? w->Parent->Handle : nullptr;
        case GA_ROOT: return TopLevelOf(w)->Handle;
        // Alternates no further than needed: up to the top level once, then along the owners. A
        // button in a dialog owned by the main form gives the main form.
        case GA_ROOTOWNER: {
            TWindow* root = TopLevelOf(w);
            while (root->Owner) root = root->Owner;
            return root->Handle;
        }
        default: return nullptr;
    }
}

HWND GetLastActivePopup(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return nullptr;
    // LastActivePopup is stored as a handle, so a popup destroyed since then resolves to null. If
    // it is gone, hidden, disabled or has another owner, the window itself is returned.
    TWindow* popup = FindWindowOf(w->LastActivePopup);
    return popup && popup->Owner == w && IsShowing(popup) && IsEnabledWindow(popup) ? popup->Handle : hwnd;
}

namespace {
// Visits each window before its children: for B with child D, followed by C, the order is B, D, C.
// The list is copied because proc may create, move or destroy windows. False from proc ends the
// whole walk.
bool EnumTree(TWindow* parent, WNDENUMPROC proc, LPARAM lParam) {
    for (TWindow* child : std::vector<TWindow*>(parent->Children)) {
        if (child->Destroyed) continue;
        if (!proc(child->Handle, lParam)) return false;
        if (!child->Destroyed && !EnumTree(child, proc, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    // A null parent starts at the desktop and so covers windows at every depth, while EnumWindows
    // reports only the top level.
    TWindow* p = parent ? FindWindowOf(parent, true) : Desktop();
    if (!p || !proc) return FALSE;
    return EnumTree(p, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    for (TWindow* w : std::vector<TWindow*>(Desktop()->Children))
        if (!w->Destroyed && !proc(w->Handle, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (threadId != GetCurrentThreadId()) return FALSE;
    return EnumWindows(proc, lParam);
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    TWindowClass* cls = className ? FindClassOf(className) : nullptr;
    // An unknown class must find nothing; without this line the null cls would match any class.
    if (className && !cls) return nullptr;
    for (TWindow* w : Desktop()->Children) {
        if (cls && w->Class != cls) continue;
        // Compares the stored Text exactly, with case, and sends no WM_GETTEXT.
        if (windowName && w->Text != windowName) continue;
        return w->Handle;
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (!IsWindow(hwnd)) return 0;
    if (processId) *processId = DWORD(getpid());
    return GetCurrentThreadId();
}

int GetDlgCtrlID(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    return w && w->IsChild() ? int(w->Id) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    TWindow* d = FindWindowOf(dialog);
    if (!d) return nullptr;
    // Searches direct children only, topmost first, so with duplicate ids the upper one is found.
    for (TWindow* c : d->Children)
        if (c->Id == id) return c->Handle;
    return nullptr;
}

// ---- Window values ----

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->Parent->Handle : w->Owner ? w->Owner->Handle : nullptr);
        case GWL_ID: return w->Id;
        // The cast to LONG extends the sign: a style with WS_POPUP, the top bit, comes back as a
        // negative number.
        case GWL_STYLE: return LONG_PTR(LONG(w->Style));
        case GWL_EXSTYLE: return LONG_PTR(LONG(w->ExStyle));
        case GWL_USERDATA: return w->UserData;
        default: break;
    }
    // A full LONG_PTR is read where it fits, otherwise a LONG. With 30 extra bytes and an 8-byte
    // LONG_PTR, index 22 is the last full read, 23 to 26 give a LONG, and anything beyond gives 0.
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w->Extra.size()) {
        if (index >= 0 && size_t(index) + sizeof(LONG) <= w->Extra.size()) {
            LONG v;
            std::copy_n(w->Extra.data() + index, sizeof v, reinterpret_cast<uint8_t*>(&v));
            return v;
        }
        return 0;
    }
    LONG_PTR v;
    // Copied byte by byte because index need not be aligned.
    std::copy_n(w->Extra.data() + index, sizeof v, reinterpret_cast<uint8_t*>(&v));
    return v;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return 0;
    const LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
        // The caller keeps the old value and passes it to CallWindowProcW to chain. It may be a
        // token, so it must not be called directly.
        case GWL_WNDPROC: w->Proc = reinterpret_cast<WNDPROC>(value); return old;
        case GWL_HINSTANCE: w->Instance = reinterpret_cast<HINSTANCE>(value); return old;
        case GWL_HWNDPARENT:
            // A child's parent is not changed this way; that is what SetParent does. An unknown
            // handle clears the owner.
            if (!w->IsChild()) w->Owner = value ? TopLevelOf(FindWindowOf(reinterpret_cast<HWND>(value))) : nullptr;
            return old;
        case GWL_ID: w->Id = value; return old;
        case GWL_USERDATA: w->UserData = value; return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // The WM_STYLECHANGING handler gets a pointer to this and may alter styleNew, so what
            // is stored comes from ss and not from value.
            STYLESTRUCT ss{DWORD(old), DWORD(value)};
            const WPARAM which = WPARAM(index);
            SendTo(w, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&ss));
            if (w->Destroyed) return old;
            if (index == GWL_STYLE) {
                // A child stays a child: the tree link decides.
                w->Style = (ss.styleNew & ~WS_CHILD) | (w->Style & WS_CHILD);
            } else {
                w->ExStyle = ss.styleNew;
            }
            SendTo(w, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&ss));
            return old;
        }
        default: break;
    }
    // Follows the same bounds as the read. An index outside the extra bytes writes nothing.
    if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->Extra.size()) {
        std::copy_n(reinterpret_cast<const uint8_t*>(&value), sizeof value, w->Extra.data() + index);
    } else if (index >= 0 && size_t(index) + sizeof(LONG) <= w->Extra.size()) {
        const LONG v = LONG(value);
        std::copy_n(reinterpret_cast<const uint8_t*>(&v), sizeof v, w->Extra.data() + index);
    }
    return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return LONG(GetWindowLongPtrW(hwnd, index)); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    // Styles pass through DWORD, so the top bit is not spread into the upper half; other values
    // keep their sign.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return LONG(SetWindowLongPtrW(hwnd, index, LONG_PTR(DWORD(value))));
    return LONG(SetWindowLongPtrW(hwnd, index, value));
}

// ---- Text ----

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    // Text is set and read by message, so a window procedure can keep its own text instead of the
    // default. A null text is sent as an empty string.
    return SendTo(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !text || maxCount <= 0) return 0;
    return int(SendTo(w, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    return w ? int(SendTo(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// ---- Properties ----

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !name) return FALSE;
    // An integer atom becomes "#" plus one character whose code is the atom, a string name its
    // folded form. GetPropW and RemovePropW must build the key in the same way. Setting an
    // existing name replaces the handle and does not free the old one.
    w->Props[IS_INTRESOURCE(name) ? u"#" + std::u16string(1, char16_t(reinterpret_cast<uintptr_t>(name))) : FoldName(name)] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->Props.find(IS_INTRESOURCE(name) ? u"#" + std::u16string(1, char16_t(reinterpret_cast<uintptr_t>(name))) : FoldName(name));
    return it == w->Props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->Props.find(IS_INTRESOURCE(name) ? u"#" + std::u16string(1, char16_t(reinterpret_cast<uintptr_t>(name))) : FoldName(name));
    if (it == w->Props.end()) return nullptr;
    // Read before the erase, which invalidates the iterator. Releasing what the handle stands for
    // is left to the caller.
    HANDLE data = it->second;
    w->Props.erase(it);
    return data;
}

// ---- Procedures and messages ----

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    auto& instances = Table().Instances;
    // The lookup must come before the plain call: a token is the address of a data byte, not of
    // code.
    auto it = instances.find(proc);
    if (it != instances.end()) {
        std::shared_ptr<TWndMethod> method = it->second;  // may be freed while it runs
        return (*method)(hwnd, message, wParam, lParam);
    }
    return proc(hwnd, message, wParam, lParam);
}

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) return 0;
    auto& table = Table();
    const std::u16string key = FoldName(name);
    auto it = table.RegisteredMessages.find(key);
    // The same name gives the same number for the life of the process. The first name gets 0xC000,
    // the next 0xC001, and the first one in other ASCII case gets 0xC000 again.
    if (it != table.RegisteredMessages.end()) return it->second;
    const UINT message = table.NextMessage++;
    table.RegisteredMessages[key] = message;
    return message;
}

BOOL InSendMessage() { return FALSE; }
