#pragma once
// The host's main window: a platform form with a dock on its left, a splitter between the dock
// and the document area, and a status bar along the bottom. The dock has a title bar and below it
// the holder window into which the host puts a module's panel view (the view's form becomes a
// child of the holder window). The title shows the holder window's text, which the panel keeps
// equal to its caption.
//
// Layout on the default screen (1024 x 768, work area 1024 x 738): the main window fills the work
// area; the status bar is the bottom StatusBarHeight pixels of its client area; the dock is the
// left DockWidth() pixels of the rest (two thirds of the work area's width unless the person chose
// another width), the splitter the next SplitterWidth pixels; the title bar is the dock's top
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

class THostStatusBar;
class TSplitter;

class THostMainWindow {
public:
    static constexpr int TitleHeight = 20;
    static constexpr int SplitterWidth = 4;
    // The narrowest dock when the docked panel names no minimum width of its own.
    static constexpr int MinimumPanelWidth = 200;
    // What a person's drag leaves the document area at least.
    static constexpr int MinimumDocumentWidth = 100;

    // DockWidth: the width the person chose last (0: none, the default), taken as ChosenDockWidth
    // and kept as it is (KeptDockWidth).
    explicit THostMainWindow(int dockWidth = 0);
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

    int DockWidth() const;
    // Two thirds of the work area's width: the dock's width until a person chooses one.
    static int DefaultDockWidth();
    // What a person may drag the dock to: the panel's minimum width (its form's constraint, else
    // MinimumPanelWidth) up to the width that leaves the document area MinimumDocumentWidth.
    int MinimumDockWidth() const;
    int MaximumDockWidth() const;
    // The widest the dock can be at all: the client area less the splitter.
    int DockWidthLimit() const;
    // The width the dock takes for a width chosen for it (the script's dock-width, the width kept
    // from the last exit): never narrower than a drag allows (MinimumDockWidth), never wider than
    // the main window holds (DockWidthLimit). A drag stops short of that, where the document area
    // keeps MinimumDocumentWidth. What the script leaves is kept at exit and taken as it is at the
    // next start.
    int ChosenDockWidth(int width) const;
    // The script's dock-width: the dock takes ChosenDockWidth(width), and the person has chosen it.
    void ResizeDock(int width);
    // The width to keep for the next start: the one the person chose last (a drag, the script's
    // dock-width, else the width kept from before, even where this screen holds less or needs
    // more), else the dock's. A screen narrower than the kept width narrows the dock for this run
    // only.
    int KeptDockWidth() const;
    THostStatusBar& StatusBar() { return *FStatusBar; }
    // Releases the view (the host's shut-down).
    void ReleaseView();
    THostHolder& Holder() { return *FHolder; }

private:
    void FitView();
    void TitleChanged(const std::string& text);

    TForm* FForm = nullptr;
    TPanel* FDock = nullptr;
    TSplitter* FSplitter = nullptr;
    THostStatusBar* FStatusBar = nullptr;
    TPanel* FTitle = nullptr;
    THostHolderWindow* FHolderWindow = nullptr;
    std::unique_ptr<THostHolder> FHolder;
    ComPtr<IServerView> FView;
    bool FDocked = false;
    int FChosenWidth = 0;  // 0: the person chose none
};
