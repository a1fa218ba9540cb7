#pragma once
// The web browser control: it is told addresses or HTML text to show and keeps the list of what it
// was asked to show. It shows local pages only: HTML text and ".htm"/".html" files as formatted
// text (no scripts, styles, frames, pictures, forms; links are not followed; nothing else is
// read), ".pdf" files page by page, "about:blank" empty, and files larger than MaxFileSize not at
// all. It loads nothing from the network: for such an address it draws the address. A page
// taller than the view scrolls (bar, wheel, keys) unless the host asks for no scroll bars.
// Like the system's browser it asks its host's IDocHostUIHandler
// (HostUIHandler) what to do: the host information when its window is made, the drop target, a
// translation of each address, the context menu, accelerators and the UI activation.
#include "platform/com/Unknown.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::web {
class TWebPage;
enum class TWebPageKind;
}  // namespace velmora::web

constexpr DWORD DOCHOSTUIFLAG_DIALOG = 0x00000001;
constexpr DWORD DOCHOSTUIFLAG_DISABLE_HELP_MENU = 0x00000002;
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x00000004;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x00000008;

// The host information record; cbSize keeps the value of its 32-bit layout.
struct DOCHOSTUIINFO {
    ULONG cbSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDoubleClick = 0;
    char16_t* pchHostCss = nullptr;
    char16_t* pchHostNS = nullptr;
};

// The context-menu kinds the browser asks about.
constexpr DWORD CONTEXT_MENU_DEFAULT = 0;

// What a browser asks its host; the other interfaces it passes are plain IUnknown here.
struct IDocHostUIHandler : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{BD3F23C0-D43E-11CF-893B-00AA00BDCE1A}");
    virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IUnknown* dispatch) = 0;
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) = 0;
    virtual HRESULT ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                           IUnknown* document) = 0;
    virtual HRESULT HideUI() = 0;
    virtual HRESULT UpdateUI() = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT ResizeBorder(const RECT* border, IUnknown* uiWindow, BOOL frameWindow) = 0;
    virtual HRESULT TranslateAccelerator(MSG* message, const GUID* commandGroup, DWORD commandId) = 0;
    virtual HRESULT GetOptionKeyPath(char16_t** key, DWORD reserved) = 0;
    virtual HRESULT GetDropTarget(IUnknown* dropTarget, IUnknown** hostDropTarget) = 0;
    virtual HRESULT GetExternal(IUnknown** dispatch) = 0;
    virtual HRESULT TranslateUrl(DWORD translate, const char16_t* urlIn, char16_t** urlOut) = 0;
    virtual HRESULT FilterDataObject(IUnknown* dataObject, IUnknown** dataObjectOut) = 0;
};
inline constexpr GUID IID_IDocHostUIHandler = IDocHostUIHandler::IID;

class TWebBrowser : public TWinControl {
public:
    explicit TWebBrowser(TComponent* owner);
    ~TWebBrowser() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    enum class TEntryKind { Address, Html };
    struct TEntry {
        TEntryKind Kind;
        std::u16string Text;
        bool operator==(const TEntry&) const = default;
    };

    // Shows the address (as the host's handler translates it). An empty address is refused:
    // nothing is shown and false is answered.
    bool Navigate(const std::u16string& address);
    // Shows a page given as HTML text (the address becomes "about:blank").
    void LoadFromHtml(const std::u16string& html);
    // What the browser was asked to show, in order.
    const std::vector<TEntry>& History() const { return FHistory; }
    // The address shown ("about:blank" for HTML text and before any navigation).
    const std::u16string& LocationURL() const { return FLocationURL; }
    // The flags of the host information taken when the window was made.
    DWORD HostFlags() const { return FHostFlags; }

    // Files larger than this many bytes are not shown (50 MB unless set).
    int64_t MaxFileSize() const { return FMaxFileSize; }
    void SetMaxFileSize(int64_t bytes) { FMaxFileSize = bytes; }
    // What kind of page is shown (None: empty, a refused file, or an address not loaded).
    velmora::web::TWebPageKind PageKind() const { return FPageKind; }
    // The shown page's height laid out for the view, and how far down the view shows it.
    int PageHeight();
    int ScrollTop() const { return FScrollTop; }
    void SetScrollTop(int top);

    // The handler the browser asks; nil: the browser's own behaviour.
    virtual IDocHostUIHandler* HostUIHandler() { return nullptr; }

    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int delta, POINT pos) override;
    // What the browser did on its own because the host left it to it ("context menu", ...).
    const std::vector<std::string>& OwnActions() const { return FOwnActions; }

protected:
    void PaintWindow(HDC dc) override;

private:
    void Show(const std::u16string& address);
    RECT PageRect();
    void UpdateScrollBar();
    bool Scrolls() const;

    std::unique_ptr<velmora::web::TWebPage> FPage;
    velmora::web::TWebPageKind FPageKind;
    bool FDrawAddress = false;
    int64_t FMaxFileSize = 50 * 1024 * 1024;
    int FScrollTop = 0;
    bool FInScrollUpdate = false;
    std::vector<TEntry> FHistory;
    std::u16string FLocationURL = u"about:blank";
    DWORD FHostFlags = 0;
    std::vector<std::string> FOwnActions;
};
