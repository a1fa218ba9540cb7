/*
 * Builds the host's main window and takes a module's view through docking, undocking and release.
 * The constructor nests the holder window in the dock panel, and Redock hands the view a holder
 * that answers with that window's handle. Resizes of the holder window come back through FitView
 * and its text changes through TitleChanged. The dock's actual width and FChosenWidth are
 * separate: fitting the dock to the screen or to a panel changes the first, while a drag or
 * ResizeDock changes both.
 */
#include "host/HostDock.h"

#include "host/HostLog.h"
#include "host/HostStatusBar.h"
#include "platform/com/WideString.h"
#include "platform/vcl/VclMessages.h"

#include <algorithm>

// The holder window: erases in the button-face colour (also when a held panel asks it to erase
// into the panel's own device context) and reports its text changes to the dock.
class THostHolderWindow : public TWinControl {
public:
    explicit THostHolderWindow(TComponent* owner) : TWinControl(owner) {
        SetColor(clBtnFace);
        SetName("PanelHolder");
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    std::function<void(const std::string&)> OnTextChanged;

    void Dispatch(TMessage& message) override {
        switch (message.Msg) {
            case WM_ERASEBKGND: {
                HDC dc = reinterpret_cast<HDC>(message.WParam);
                RECT r = ClientRect();
                HBRUSH brush = CreateSolidBrush(ColorToRGB(clBtnFace));
                ::FillRect(dc, &r, brush);
                DeleteObject(brush);
                // A nonzero result tells Windows that the background is already erased.
                message.Result = 1;
                return;
            }
            case CM_TEXTCHANGED:
                // The base class handles the change first, then the callback gets the caption as
                // it stands afterwards.
                TWinControl::Dispatch(message);
                if (OnTextChanged) OnTextChanged(Caption());
                return;
            default: TWinControl::Dispatch(message);
        }
    }
};

// Where the host shows its documents: the rest of the main window. It takes the focus.
class THostDocumentArea : public TCustomControl {
public:
    explicit THostDocumentArea(TComponent* owner) : TCustomControl(owner) {
        SetName("DocumentArea");
        SetColor(clAppWorkSpace);
        SetTabStop(true);
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        if (CanFocus()) ::SetFocus(Handle());
        TCustomControl::MouseDown(button, shift, x, y);
    }
};

const TClassInfo THostDocumentArea::Class = ClassInfoOf<THostDocumentArea>("THostDocumentArea", &TCustomControl::Class);

const TClassInfo THostHolderWindow::Class = ClassInfoOf<THostHolderWindow>("THostHolderWindow", &TWinControl::Class);

HRESULT THostHolder::GetHandle(HWND* Handle) {
    if (!Handle) return E_POINTER;
    *Handle = FWindow.Handle();
    return S_OK;
}

HRESULT THostHolder::SetDialogHandle(HWND Handle) {
    FDialogHandle = Handle;
    HostLog().Write("holder SetDialogHandle " + std::string(Handle ? "set" : "nil"));
    return S_OK;
}

// The chosen width is stored before any clamping, so KeptDockWidth can return it unchanged; a
// negative width counts as none chosen.
THostMainWindow::THostMainWindow(int dockWidth) : FChosenWidth(std::max(0, dockWidth)) {
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    FForm->SetName("HostMainWindow");
    FForm->SetCaption("Velmora host");
    const RECT work = Screen()->WorkAreaRect();
    FForm->SetBounds(work.left, work.top, work.right - work.left, work.bottom - work.top);

    FStatusBar = Create<THostStatusBar>(FForm);
    FStatusBar->SetParent(FForm);

    FDock = Create<TPanel>(FForm);
    FDock->SetName("Dock");
    FDock->SetCaption("");
    FDock->SetBevelOuter(bvNone);
    FDock->SetAlign(alLeft);
    FDock->SetWidth(dockWidth > 0 ? dockWidth : DefaultDockWidth());
    FDock->SetParent(FForm);

    // Right of the dock: a person drags it, and the dock follows the mouse.
    FSplitter = Create<TSplitter>(FForm);
    FSplitter->SetName("DockSplitter");
    // Dock and splitter are both aligned left, so the splitter starts at the dock's right edge to
    // be laid out after it.
    FSplitter->SetLeft(FDock->Width());
    FSplitter->SetWidth(SplitterWidth);
    FSplitter->SetAlign(alLeft);
    FSplitter->SetAutoSnap(false);
    FSplitter->SetResizeStyle(rsUpdate);
    FSplitter->SetParent(FForm);
    FSplitter->OnCanResize = [this](TObject*, int& size, bool&) {
        // std::clamp needs a lower bound no greater than the upper. With a client width of 300 the
        // maximum is 300 - 4 - 100 = 196, below the minimum of 200, so the upper bound is raised
        // to 200.
        size = std::clamp(size, MinimumDockWidth(), std::max(MinimumDockWidth(), MaximumDockWidth()));
    };
    FSplitter->OnMoved = [this](TObject*) {
        FChosenWidth = DockWidth();
        HostLog().Write("host dock width " + std::to_string(FChosenWidth));
    };

    auto* documents = Create<THostDocumentArea>(FForm);
    documents->SetAlign(alClient);
    documents->SetParent(FForm);

    FTitle = Create<TPanel>(FForm);
    FTitle->SetName("DockTitle");
    FTitle->SetCaption("");
    FTitle->SetBevelOuter(bvNone);
    FTitle->SetAlign(alTop);
    FTitle->SetHeight(TitleHeight);
    FTitle->SetColor(clActiveCaption);
    FTitle->Font().SetColor(clCaptionText);
    FTitle->SetAlignment(taLeftJustify);
    FTitle->SetParent(FDock);

    FHolderWindow = Create<THostHolderWindow>(FForm);
    FHolderWindow->SetAlign(alClient);
    FHolderWindow->SetParent(FDock);
    FHolderWindow->OnTextChanged = [this](const std::string& text) { TitleChanged(text); };
    FHolderWindow->OnResize = [this](TObject*) { FitView(); };
    FHolder = std::make_unique<THostHolder>(*FHolderWindow);

    // Fits the starting width to the window without touching FChosenWidth: a kept width of 150
    // shows as 200 but is still kept as 150.
    FDock->SetWidth(ChosenDockWidth(DockWidth()));
    FForm->Show();
}

THostMainWindow::~THostMainWindow() {
    ReleaseView();
    // Both callbacks capture this, so they are cut before freeing the form can resize or change
    // the holder window.
    FHolderWindow->OnTextChanged = nullptr;
    FHolderWindow->OnResize = nullptr;
    FForm->Free();
}

HWND THostMainWindow::Handle() { return FForm->Handle(); }

std::string THostMainWindow::Title() const { return FTitle->Caption(); }

RECT THostMainWindow::PanelRect() {
    const POINT origin = FHolderWindow->ClientOrigin();
    return RECT{origin.x, origin.y, origin.x + FHolderWindow->Width(), origin.y + FHolderWindow->Height()};
}

void THostMainWindow::TitleChanged(const std::string& text) {
    // Redock reaches this both through the holder window's text change and directly; the
    // comparison keeps the second call from logging the same title again.
    if (FTitle->Caption() == text) return;
    FTitle->SetCaption(text);
    HostLog().Write("host dock title " + Quoted(text));
}

void THostMainWindow::FitView() {
    // An undocked view is left alone, since its bounds are no longer relative to the holder
    // window.
    if (!FView || !FDocked) return;
    FView->SetBounds(0, 0, FHolderWindow->Width(), FHolderWindow->Height());
}

void THostMainWindow::Dock(IServerView* view) {
    // Set first, because Redock and MinimumDockWidth both read it. The widening below is not
    // recorded as the person's choice.
    FView = view;
    Redock();
    // A panel that needs more room than the dock has gets it.
    if (DockWidth() < MinimumDockWidth()) FDock->SetWidth(MinimumDockWidth());
}

void THostMainWindow::Redock() {
    if (!FView) return;
    // Must be set before FitView, which does nothing while the view is undocked. The results of
    // the view's calls are logged, but a failure does not stop the later steps.
    FDocked = true;
    HostLog().Write("host SetHolder -> " + HexResult(FView->SetHolder(FHolder.get())));
    HostLog().Write("host AttachToHolder -> " + HexResult(FView->AttachToHolder()));
    FitView();
    HostLog().Write("host Show -> " + HexResult(FView->Show()));
    WideString caption;
    FView->GetCaption(caption.Put());
    FHolderWindow->SetCaption(caption.ToUtf8());
    TitleChanged(caption.ToUtf8());
}

void THostMainWindow::Undock() {
    if (!FView || !FDocked) return;
    // FView is kept, so Redock can put the same view back; a second Undock does nothing.
    FDocked = false;
    HostLog().Write("host SetHolder nil -> " + HexResult(FView->SetHolder(nullptr)));
}

void THostMainWindow::ShowPanel(bool show) {
    // The dock is shown or hidden even when it holds no view.
    FDock->SetVisible(show);
    if (!FView) return;
    const HRESULT result = show ? FView->Show() : FView->Hide();
    HostLog().Write(std::string("host panel ") + (show ? "Show" : "Hide") + " -> " + HexResult(result));
}

int THostMainWindow::DockWidth() const { return FDock->Width(); }

int THostMainWindow::DefaultDockWidth() {
    const RECT work = Screen()->WorkAreaRect();
    // Integer arithmetic: a work area 1024 pixels wide gives 2048 / 3 = 682.
    return (work.right - work.left) * 2 / 3;
}

int THostMainWindow::MinimumDockWidth() const {
    HWND handle = nullptr;
    // The panel's own minimum counts only if the view gives a handle, a platform control belongs
    // to it and its MinWidth is above 0; otherwise the fixed minimum applies.
    if (FView && SUCCEEDED(FView->GetHandle(&handle)) && handle)
        if (TWinControl* form = FindControl(handle); form && form->Constraints().MinWidth > 0)
            return form->Constraints().MinWidth;
    return MinimumPanelWidth;
}

// Can fall below the minimum, or below 0, in a narrow window, so the splitter's handler guards its
// upper bound.
int THostMainWindow::MaximumDockWidth() const { return DockWidthLimit() - MinimumDocumentWidth; }

int THostMainWindow::DockWidthLimit() const { return std::max(0, FForm->ClientWidth() - SplitterWidth); }

int THostMainWindow::ChosenDockWidth(int width) const {
    // With a client width of 1024 and a minimum of 200, 150 becomes 200, 950 stays 950 and 1500
    // becomes 1020; a drag would stop at 920. In a window too narrow for both bounds the minimum
    // wins.
    return std::clamp(width, MinimumDockWidth(), std::max(MinimumDockWidth(), DockWidthLimit()));
}

void THostMainWindow::ResizeDock(int width) {
    FDock->SetWidth(ChosenDockWidth(width));
    // Records the width the dock really took, not the one asked for.
    FChosenWidth = DockWidth();
}

int THostMainWindow::KeptDockWidth() const { return FChosenWidth > 0 ? FChosenWidth : DockWidth(); }

void THostMainWindow::ReleaseView() {
    // Drops the reference without calling SetHolder(nullptr), unlike Undock; afterwards Undock and
    // Redock do nothing.
    FView = nullptr;
    FDocked = false;
}
