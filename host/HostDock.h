#pragma once
// The host's main window: a platform form with a dock on its left. The dock has a title bar and
// below it the holder window into which the host puts a module's panel view (the view's form
// becomes a child of the holder window). The title shows the holder window's text, which the
// panel keeps equal to its caption.
//
// Layout on the default screen (1024 x 768, work area 1024 x 738): the main window fills the
// work area; the dock is the left DockWidth pixels of its client area, the title bar its top
// TitleHeight pixels, and the panel rectangle the rest of the dock.
#include "platform/com/InterfacedObject.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "rtl/RT_ClientServerInterface.h"

#include <memory>
#include <string>

class THostHolderWindow;

// The holder the host hands a view; owned by the dock, so its count means nothing.
class THostHolder : public TImplements<TInterfacedObjectNoRef, IExternalFormHolder> {
public:
    explicit THostHolder(THostHolderWindow& window) : FWindow(window) {}
    HRESULT GetHandle(HWND* Handle) override;
    HRESULT SetDialogHandle(HWND Handle) override;
    HWND DialogHandle() const { return FDialogHandle; }

private:
    THostHolderWindow& FWindow;
    HWND FDialogHandle = nullptr;
};

class THostMainWindow {
public:
    static constexpr int DockWidth = 320;
    static constexpr int TitleHeight = 20;

    THostMainWindow();
    ~THostMainWindow();
    THostMainWindow(const THostMainWindow&) = delete;
    THostMainWindow& operator=(const THostMainWindow&) = delete;

    HWND Handle();
    TForm& Form() { return *FForm; }
    // The docked view (nil when none) and the dock's title.
    IServerView* View() const { return FView.Get(); }
    std::string Title() const;
    // The panel rectangle in screen coordinates.
    RECT PanelRect();

    // RegisterPanelView: holder, attach, bounds and show; the dock keeps the view.
    void Dock(IServerView* view);
    // Takes the view out of the dock (SetHolder nil) and back in.
    void Undock();
    void Redock();
    // panel hide|show: the dock's own visibility; the view is told to hide or show.
    void ShowPanel(bool show);
    void ResizeDock(int width);
    // Releases the view (the host's shut-down).
    void ReleaseView();
    THostHolder& Holder() { return *FHolder; }

private:
    void FitView();
    void TitleChanged(const std::string& text);

    TForm* FForm = nullptr;
    TPanel* FDock = nullptr;
    TPanel* FTitle = nullptr;
    THostHolderWindow* FHolderWindow = nullptr;
    std::unique_ptr<THostHolder> FHolder;
    ComPtr<IServerView> FView;
    bool FDocked = false;
};
