/*
 * Shows one page at a time, from a local file or from HTML text, in a scrolling window. Navigate
 * and LoadFromHtml record the entry and replace FPage, then UpdateScrollBar fits the bar to the
 * new page and the window is repainted. Keys, wheel and scroll bar all meet in SetScrollTop, which
 * keeps FScrollTop within the page, and PaintWindow draws from that place. An IDocHostUIHandler,
 * when there is one, is asked first about addresses, keys, menus and borders; FOwnActions notes
 * where it left the matter to the browser.
 */
#include "platform/vcl/WebBrowser.h"

#include "platform/com/HResult.h"
#include "platform/gdi/Gdi.h"
#include "platform/vcl/WebPage.h"

#include <algorithm>

using velmora::web::TWebPageKind;

namespace {
constexpr int LineStep = 40;  // pixels an arrow key or a scroll-bar arrow moves
constexpr int WheelStep = 48;  // pixels a notch of the wheel moves
}  // namespace

const TClassInfo TWebBrowser::Class = ClassInfoOf<TWebBrowser>("TWebBrowser", &TWinControl::Class);

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), FPageKind(TWebPageKind::None) {
    FWidth = 300;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    FBrush.SetColor(FColor);
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::CreateWnd() {
    TWinControl::CreateWnd();
    IDocHostUIHandler* handler = HostUIHandler();
    if (!handler) return;
    DOCHOSTUIINFO info;
    info.cbSize = 20;
    // The flags decide the border and the scroll bar, so they are fetched before UpdateScrollBar
    // below; when the handler fails, the earlier flags stay.
    if (handler->GetHostInfo(&info) == S_OK) FHostFlags = info.dwFlags;
    IUnknown* dropTarget = nullptr;
    if (handler->GetDropTarget(nullptr, &dropTarget) != S_OK || !dropTarget) FOwnActions.push_back("drop target");
    IUnknown* external = nullptr;
    handler->GetExternal(&external);
    UpdateScrollBar();
    Invalidate();
}

// True means that the address was accepted, not that a page was found; an empty address changes
// nothing, not even the history.
bool TWebBrowser::Navigate(const std::u16string& address) {
    if (address.empty()) return false;
    std::u16string target = address;
    if (IDocHostUIHandler* handler = HostUIHandler()) {
        char16_t* translated = nullptr;
        // A handler that translates hands over a text made with new[]; the browser frees it.
        if (handler->TranslateUrl(0, address.c_str(), &translated) == S_OK && translated) target = translated;
        delete[] translated;
    }
    // The history and FLocationURL get the address as the handler translated it, not the one
    // passed in.
    FHistory.push_back(TEntry{TEntryKind::Address, target});
    FLocationURL = target;
    Show(target);
    return true;
}

// Sets the page directly and not through Show, which would clear it for about:blank.
void TWebBrowser::LoadFromHtml(const std::u16string& html) {
    FHistory.push_back(TEntry{TEntryKind::Html, html});
    FLocationURL = u"about:blank";
    FPage = velmora::web::MakeHtmlPage(velmora::web::ParseHtml(html));
    FPageKind = TWebPageKind::Html;
    FDrawAddress = false;
    FScrollTop = 0;
    UpdateScrollBar();
    Invalidate();
}

// The page of an address: a local file of a kind it shows, or nothing. Only that file is read.
void TWebBrowser::Show(const std::u16string& address) {
    FPage.reset();
    FPageKind = TWebPageKind::None;
    FScrollTop = 0;
    std::string path;
    // The test for about:blank comes first, so path stays empty for it and neither page nor
    // address appears. An address that is no local file has its text drawn instead of a page.
    FDrawAddress = address != u"about:blank" && !velmora::web::LocalFileOfAddress(address, path);
    if (!path.empty()) FPage = velmora::web::LoadWebPage(path, FMaxFileSize, FPageKind);
    UpdateScrollBar();
    Invalidate();
}

// The area inside the 3D border, 2 pixels on each side: a client area of 300 by 150 leaves 296 by
// 146. In a tiny window the inset would turn the edges over, so right and bottom are held at left
// and top and the size is never negative.
RECT TWebBrowser::PageRect() {
    RECT r = ClientRect();
    if (!(FHostFlags & DOCHOSTUIFLAG_NO3DBORDER)) InflateRect(&r, -2, -2);
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
}

// The height depends on the layout width, so it must be asked again after the window or the bar
// changes.
int TWebBrowser::PageHeight() {
    if (!FPage) return 0;
    const RECT r = PageRect();
    return FPage->Height(r.right - r.left);
}

bool TWebBrowser::Scrolls() const { return FPage && !(FHostFlags & DOCHOSTUIFLAG_SCROLL_NO); }

void TWebBrowser::SetScrollTop(int top) {
    const RECT r = PageRect();
    // Callers may pass a place out of range: for a page of 1000 pixels in a view of 146, the End
    // key asks for 1000 and gets 854. A page shorter than the view stays at 0.
    top = std::clamp(top, 0, std::max(0, PageHeight() - int(r.bottom - r.top)));
    if (top == FScrollTop) return;
    FScrollTop = top;
    if (HandleAllocated() && Scrolls()) SetScrollPos(Handle(), SB_VERT, FScrollTop, TRUE);
    Invalidate();
}

// The bar stays while a page is shown (greyed when the page fits), so the page's width, and with
// it the layout, does not change as the bar comes and goes.
void TWebBrowser::UpdateScrollBar() {
    // SetScrollInfo can resize the client area and so send WM_SIZE, which calls this method again;
    // the flag stops that recursion. Without a window there is nothing to set, and CreateWnd calls
    // this once there is one.
    if (!HandleAllocated() || FInScrollUpdate) return;
    FInScrollUpdate = true;
    // Showing the bar narrows the page: the second round lays it out for the narrower width.
    for (int round = 0; round < 2; ++round) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (Scrolls()) {
            const RECT r = PageRect();
            const int view = r.bottom - r.top;
            const int height = PageHeight();
            FScrollTop = std::clamp(FScrollTop, 0, std::max(0, height - view));
            info.fMask |= SIF_DISABLENOSCROLL;
            // The range includes its last value: a height of 1000 gives 0 to 999, and with a page
            // of 146 the bar's last place is 854, the same limit as FScrollTop's.
            info.nMax = std::max(0, height - 1);
            info.nPage = UINT(std::max(0, view));
            info.nPos = FScrollTop;
        } else {
            // The range stays empty and SIF_DISABLENOSCROLL is not set, so Windows hides the bar
            // instead of greying it.
            FScrollTop = 0;
        }
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    FInScrollUpdate = false;
}

void TWebBrowser::KeyDown(WORD& key, TShiftState shift) {
    if (FPage) {
        const RECT r = PageRect();
        // A page step leaves one line step of the old view visible: 146 pixels move by 106. The
        // lower limit of 1 keeps the step from being zero or backwards in a very low window.
        const int page = std::max(1, int(r.bottom - r.top) - LineStep);
        switch (key) {
            // Setting the key to 0 marks it as used up; the inherited KeyDown sees only keys not
            // handled here.
            case VK_UP: SetScrollTop(FScrollTop - LineStep); key = 0; return;
            case VK_DOWN: SetScrollTop(FScrollTop + LineStep); key = 0; return;
            case VK_PRIOR: SetScrollTop(FScrollTop - page); key = 0; return;
            case VK_NEXT: SetScrollTop(FScrollTop + page); key = 0; return;
            case VK_HOME: SetScrollTop(0); key = 0; return;
            case VK_END: SetScrollTop(PageHeight()); key = 0; return;
            default: break;
        }
    }
    TWinControl::KeyDown(key, shift);
}

bool TWebBrowser::DoMouseWheel(TShiftState shift, int delta, POINT pos) {
    if (TWinControl::DoMouseWheel(shift, delta, pos)) return true;
    if (!FPage) return false;
    // A positive delta scrolls up. Multiplying before dividing keeps parts of a notch: a delta of
    // 120 moves 48 pixels and one of 30 moves 12, where dividing first would give 0.
    SetScrollTop(FScrollTop - delta * WheelStep / WHEEL_DELTA);
    return true;
}

void TWebBrowser::Dispatch(TMessage& message) {
    IDocHostUIHandler* handler = HostUIHandler();
    switch (message.Msg) {
        case WM_CONTEXTMENU: {
            POINT pt{message.XPos(), message.YPos()};
            if (!handler || handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr) != S_OK)
                FOwnActions.push_back("context menu");
            // The message counts as handled whoever showed the menu, and the inherited Dispatch
            // does not see it.
            message.Result = 1;
            return;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (handler) {
                MSG m{};
                m.hwnd = FHandle;
                m.message = message.Msg;
                m.wParam = message.WParam;
                m.lParam = message.LParam;
                // S_OK means that the handler used the key, so it goes no further and does not
                // scroll the page.
                if (handler->TranslateAccelerator(&m, nullptr, 0) == S_OK) return;
            }
            break;
        case WM_SETFOCUS:
            // The control takes the focus before the handler hears of it; on WM_KILLFOCUS the
            // handler is told first and the control follows.
            TWinControl::Dispatch(message);
            if (handler) {
                handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr);
                handler->OnDocWindowActivate(TRUE);
            }
            return;
        case WM_KILLFOCUS:
            if (handler) {
                handler->OnDocWindowActivate(FALSE);
                handler->HideUI();
            }
            break;
        case WM_SIZE:
            if (handler) {
                const RECT border = ClientRect();
                if (handler->ResizeBorder(&border, nullptr, TRUE) != S_OK) FOwnActions.push_back("border");
            }
            TWinControl::Dispatch(message);
            // Runs after the inherited handling, because the new size changes both the view and
            // the page's layout.
            UpdateScrollBar();
            return;
        case WM_VSCROLL: {
            if (!FPage) break;
            const RECT r = PageRect();
            const int page = std::max(1, int(r.bottom - r.top) - LineStep);
            switch (LOWORD(message.WParam)) {
                case SB_LINEUP: SetScrollTop(FScrollTop - LineStep); break;
                case SB_LINEDOWN: SetScrollTop(FScrollTop + LineStep); break;
                case SB_PAGEUP: SetScrollTop(FScrollTop - page); break;
                case SB_PAGEDOWN: SetScrollTop(FScrollTop + page); break;
                case SB_TOP: SetScrollTop(0); break;
                case SB_BOTTOM: SetScrollTop(PageHeight()); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: {
                    // The message carries 16 bits of the place; the bar keeps all of it.
                    SCROLLINFO info{};
                    info.cbSize = sizeof(info);
                    info.fMask = SIF_TRACKPOS;
                    // If the bar can't be read, the 16 bits must do; they are right only up to
                    // 65535, as a place of 70000 would arrive as 4464.
                    SetScrollTop(GetScrollInfo(Handle(), SB_VERT, &info) ? info.nTrackPos : int(HIWORD(message.WParam)));
                    break;
                }
                default: break;
            }
            message.Result = 0;
            return;
        }
        default: break;
    }
    TWinControl::Dispatch(message);
}

void TWebBrowser::PaintWindow(HDC dc) {
    RECT r = ClientRect();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(clWindow));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // BF_ADJUST shrinks r to the inside of the edge, which the address text below relies on.
    if (!(FHostFlags & DOCHOSTUIFLAG_NO3DBORDER)) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (FPage) {
        const RECT page = PageRect();
        if (page.right <= page.left || page.bottom <= page.top) return;
        // Saving the device context confines the clipping, and what the page selects while
        // painting, to the page.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, page.left, page.top, page.right, page.bottom);
        FPage->Paint(dc, page, FScrollTop);
        RestoreDC(dc, saved);
        return;
    }
    if (!FDrawAddress) return;
    InflateRect(&r, -4, -4);
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clWindowText));
    // DT_NOPREFIX draws each & of an address as it is, instead of underlining the next character.
    DrawTextW(dc, FLocationURL.c_str(), int(FLocationURL.size()), &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
}
