/*
 * Answers the browser's host UI questions from the control itself: QueryInterface hands out the
 * object as its own handler, and the other handler methods give fixed replies. None of them keeps
 * state, so they can be called in any order. Success means the call is accepted with nothing done,
 * while S_FALSE or a failure code tells the browser that the host supplies nothing.
 */
#include "platform/com/HResult.h"
#include "rtl/xp/XPExtCtrls.h"

#include "platform/vcl/TypInfo.h"

#include <cstring>

const TClassInfo TxpWebBrowser::Class = ClassInfoOf<TxpWebBrowser>("TxpWebBrowser", &TWebBrowser::Class);

TxpWebBrowser::TxpWebBrowser(TComponent* owner) : TWebBrowser(owner) {}

HRESULT TxpWebBrowser::QueryInterface(const GUID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The cast picks the handler part of an object with several bases, so the caller gets the
    // method table it expects; both identifiers yield the same pointer.
    if (iid == IID_IUnknown || iid == IID_IDocHostUIHandler) {
        *object = static_cast<IDocHostUIHandler*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// S_FALSE says that the host showed no menu, so the browser shows its own.
HRESULT TxpWebBrowser::ShowContextMenu(DWORD, POINT*, IUnknown*, IUnknown*) { return S_FALSE; }

HRESULT TxpWebBrowser::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_POINTER;
    *info = DOCHOSTUIINFO{};
    info->cbSize = 20;
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    return S_OK;
}

HRESULT TxpWebBrowser::ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) { return S_OK; }
HRESULT TxpWebBrowser::HideUI() { return S_OK; }
HRESULT TxpWebBrowser::UpdateUI() { return S_OK; }
HRESULT TxpWebBrowser::EnableModeless(BOOL) { return S_OK; }
HRESULT TxpWebBrowser::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT TxpWebBrowser::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT TxpWebBrowser::ResizeBorder(const RECT*, IUnknown*, BOOL) { return S_FALSE; }
HRESULT TxpWebBrowser::TranslateAccelerator(MSG*, const GUID*, DWORD) { return S_FALSE; }
HRESULT TxpWebBrowser::GetOptionKeyPath(char16_t**, DWORD) { return E_FAIL; }

HRESULT TxpWebBrowser::GetDropTarget(IUnknown*, IUnknown** hostDropTarget) {
    // Cleared even though the call fails, so a caller that ignores the result finds null.
    if (hostDropTarget) *hostDropTarget = nullptr;
    return E_FAIL;
}

HRESULT TxpWebBrowser::GetExternal(IUnknown** dispatch) {
    if (dispatch) *dispatch = nullptr;
    return E_FAIL;
}

HRESULT TxpWebBrowser::TranslateUrl(DWORD, const char16_t*, char16_t**) { return E_FAIL; }

HRESULT TxpWebBrowser::FilterDataObject(IUnknown*, IUnknown** dataObjectOut) {
    if (dataObjectOut) *dataObjectOut = nullptr;
    return S_FALSE;
}

namespace {
const TClassRegistration XPExtCtrlsBrowserRegistration({&TxpWebBrowser::Class});
}  // namespace
