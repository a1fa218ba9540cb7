#include "platform/vcl/WebBrowser.h"

#include "platform/com/HResult.h"
#include "platform/gdi/Gdi.h"

const TClassInfo TWebBrowser::Class = ClassInfoOf<TWebBrowser>("TWebBrowser", &TWinControl::Class);

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner) {
    FWidth = 300;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    FBrush.SetColor(FColor);
}

void TWebBrowser::CreateWnd() {
    TWinControl::CreateWnd();
    IDocHostUIHandler* handler = HostUIHandler();
    if (!handler) return;
    DOCHOSTUIINFO info;
    info.cbSize = 20;
    if (handler->GetHostInfo(&info) == S_OK) FHostFlags = info.dwFlags;
    IUnknown* dropTarget = nullptr;
    if (handler->GetDropTarget(nullptr, &dropTarget) != S_OK || !dropTarget) FOwnActions.push_back("drop target");
    IUnknown* external = nullptr;
    handler->GetExternal(&external);
    Invalidate();
}

bool TWebBrowser::Navigate(const std::u16string& address) {
    if (address.empty()) return false;
    std::u16string target = address;
    if (IDocHostUIHandler* handler = HostUIHandler()) {
        char16_t* translated = nullptr;
        // A handler that translates hands over a text made with new[]; the browser frees it.
        if (handler->TranslateUrl(0, address.c_str(), &translated) == S_OK && translated) target = translated;
        delete[] translated;
    }
    FHistory.push_back(TEntry{TEntryKind::Address, target});
    FLocationURL = target;
    Invalidate();
    return true;
}

void TWebBrowser::LoadFromHtml(const std::u16string& html) {
    FHistory.push_back(TEntry{TEntryKind::Html, html});
    FLocationURL = u"about:blank";
    Invalidate();
}

void TWebBrowser::Dispatch(TMessage& message) {
    IDocHostUIHandler* handler = HostUIHandler();
    switch (message.Msg) {
        case WM_CONTEXTMENU: {
            POINT pt{message.XPos(), message.YPos()};
            if (!handler || handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr) != S_OK)
                FOwnActions.push_back("context menu");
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
                if (handler->TranslateAccelerator(&m, nullptr, 0) == S_OK) return;
            }
            break;
        case WM_SETFOCUS:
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
            break;
        default: break;
    }
    TWinControl::Dispatch(message);
}

void TWebBrowser::PaintWindow(HDC dc) {
    RECT r = ClientRect();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(clWindow));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    if (!(FHostFlags & DOCHOSTUIFLAG_NO3DBORDER)) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    InflateRect(&r, -4, -4);
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clWindowText));
    DrawTextW(dc, FLocationURL.c_str(), int(FLocationURL.size()), &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
}
