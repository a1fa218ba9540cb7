/*
 * Gives the dialog, the panel form and the frame their class records and one shared life cycle for
 * the portal caller. A constructor only stores the call manager; AfterConstruction runs the base
 * step first, then turns the manager into a caller bound to the window. The destructor disconnects
 * that caller before the window's members and base are destroyed.
 */
#include "rtl/Rt_PortalCallerForms.h"

#include <utility>

const TClassInfo TPortalServerDialog::Class =
    ClassInfoOf<TPortalServerDialog>("TPortalServerDialog", &TServerDialog::Class);
const TClassInfo TPortalServerPanelForm::Class =
    ClassInfoOf<TPortalServerPanelForm>("TPortalServerPanelForm", &TServerPanelForm::Class);
const TClassInfo TPortalServerFrame::Class =
    ClassInfoOf<TPortalServerFrame>("TPortalServerFrame", &TServerFrame::Class);

namespace {

template <class TWindow>
ComPtr<IPortalCaller> NewWindowCaller(TWindow* Window, IPortalCallManager* Manager) {
    return ComPtr<IPortalCaller>(MakeInterfaced<TWindowPortalCaller<TWindow>>(Window, Manager));
}

// A window going away disconnects its caller; a failure there must not keep the window.
void DisconnectCaller(ComPtr<IPortalCaller>& Caller) {
    // Empty for a frame made without a caller, or for a window destroyed before AfterConstruction
    // ran.
    if (!Caller) return;
    Caller->Disconnect();
    Caller = nullptr;
}

}  // namespace

TPortalServerDialog::TPortalServerDialog(TComponent* AOwner, IPortalCallManager* Manager)
    : TServerDialog(AOwner), FManager(Manager) {}

TPortalServerDialog::TPortalServerDialog(TComponent* AOwner, IPortalCallManager* Manager, TNew)
    : TServerDialog(AOwner, TNew{}), FManager(Manager) {}

void TPortalServerDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    // The manager returned by std::exchange lives until the end of this statement, so the raw
    // pointer stays valid during the call while FManager is already empty.
    FCaller = NewWindowCaller(this, std::exchange(FManager, nullptr).Get());
}

TPortalServerDialog::~TPortalServerDialog() { DisconnectCaller(FCaller); }

TPortalServerPanelForm::TPortalServerPanelForm(TComponent* AOwner, IPortalCallManager* Manager)
    : TServerPanelForm(AOwner), FManager(Manager) {}

TPortalServerPanelForm::TPortalServerPanelForm(TComponent* AOwner, IPortalCallManager* Manager, TNew)
    : TServerPanelForm(AOwner, TNew{}), FManager(Manager) {}

void TPortalServerPanelForm::AfterConstruction() {
    TServerPanelForm::AfterConstruction();
    FCaller = NewWindowCaller(this, std::exchange(FManager, nullptr).Get());
}

TPortalServerPanelForm::~TPortalServerPanelForm() { DisconnectCaller(FCaller); }

TPortalServerFrame::TPortalServerFrame(TComponent* AOwner) : TServerFrame(AOwner) {}

TPortalServerFrame::TPortalServerFrame(TComponent* AOwner, IPortalCallManager* Manager)
    : TServerFrame(AOwner), FWithCaller(true), FManager(Manager) {}

void TPortalServerFrame::AfterConstruction() {
    TServerFrame::AfterConstruction();
    // The flag decides, not the manager: a frame built with a null manager still takes this
    // branch.
    if (FWithCaller) FCaller = NewWindowCaller(this, std::exchange(FManager, nullptr).Get());
}

TPortalServerFrame::~TPortalServerFrame() { DisconnectCaller(FCaller); }
