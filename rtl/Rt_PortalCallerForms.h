#pragma once
// Windows that send portal requests and receive their completions: a dialog, the panel form and a
// frame, each owning a caller registered with a call manager under a name of its own (the
// class name and the creation time), so two windows of one class never receive each other's
// completions and a window closed before its completion arrived receives nothing.
//
// The window holds its caller; the caller points back at the window without holding it, and
// forgets it when disconnected. The window disconnects its caller as it goes; a caller that a
// pending request's context list still holds then stays unregistered and its late completions
// are dropped.
#include "rtl/Rt_PortalCaller.h"
#include "rtl/Rt_forms.h"
#include "rtl/Rt_forms_PanelForm.h"

// The caller of one window: hands every completion to the window's HandleNotification.
template <class TWindow>
class TWindowPortalCaller : public TPortalCaller {
public:
    TWindowPortalCaller(TWindow* Window, IPortalCallManager* Manager)
        : TPortalCaller(NewCallerName(Window->ClassName()), Manager), FOwner(Window) {}

    TWindow* Owner() const { return FOwner; }

    // The window is gone or going: nothing reaches it from now on.
    HRESULT Disconnect() override {
        FOwner = nullptr;
        return TPortalCaller::Disconnect();
    }

protected:
    void DoHandleNotification(IPortalNotification* Notification) override {
        if (FOwner) FOwner->HandleNotification(Notification);
    }

private:
    TWindow* FOwner;
};

class TPortalServerDialog;
class TPortalServerPanelForm;
class TPortalServerFrame;
using TServerDialogPortalCaller = TWindowPortalCaller<TPortalServerDialog>;
using TServerPanelFormPortalCaller = TWindowPortalCaller<TPortalServerPanelForm>;
using TServerFramePortalCaller = TWindowPortalCaller<TPortalServerFrame>;

class TPortalServerDialog : public TServerDialog {
public:
    // Reads the dialog's form file.
    TPortalServerDialog(TComponent* AOwner, IPortalCallManager* Manager);
    // Without a form file.
    TPortalServerDialog(TComponent* AOwner, IPortalCallManager* Manager, TNew);
    ~TPortalServerDialog() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The completions of this dialog's requests; the base does nothing.
    virtual void HandleNotification(IPortalNotification* Notification) {}
    const ComPtr<IPortalCaller>& Caller() const { return FCaller; }
    // The caller is made once the window is whole (its form file read), named after its class.
    void AfterConstruction() override;

private:
    ComPtr<IPortalCallManager> FManager;  // until the caller is made
    ComPtr<IPortalCaller> FCaller;
};

class TPortalServerPanelForm : public TServerPanelForm {
public:
    TPortalServerPanelForm(TComponent* AOwner, IPortalCallManager* Manager);
    TPortalServerPanelForm(TComponent* AOwner, IPortalCallManager* Manager, TNew);
    ~TPortalServerPanelForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    virtual void HandleNotification(IPortalNotification* Notification) {}
    const ComPtr<IPortalCaller>& Caller() const { return FCaller; }
    // The caller is made once the window is whole (its form file read), named after its class.
    void AfterConstruction() override;

private:
    ComPtr<IPortalCallManager> FManager;  // until the caller is made
    ComPtr<IPortalCaller> FCaller;
};

class TPortalServerFrame : public TServerFrame {
public:
    // The plain component constructor: no caller.
    explicit TPortalServerFrame(TComponent* AOwner);
    TPortalServerFrame(TComponent* AOwner, IPortalCallManager* Manager);
    ~TPortalServerFrame() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    virtual void HandleNotification(IPortalNotification* Notification) {}
    // Nil for a frame made by the plain constructor.
    const ComPtr<IPortalCaller>& Caller() const { return FCaller; }
    // The caller is made once the window is whole (its form file read), named after its class.
    void AfterConstruction() override;

private:
    bool FWithCaller = false;
    ComPtr<IPortalCallManager> FManager;  // until the caller is made
    ComPtr<IPortalCaller> FCaller;
};
