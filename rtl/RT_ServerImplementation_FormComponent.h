#pragma once
// A panel that holds a form the host hands the module (IExternalForm): the component is the
// form's holder, so the form lives in the component's window, follows its size, and takes part
// in the dialog's keys: Tab inside the held form moves on in the dialog around it, Tab from the
// dialog into the component focuses the held form's first control, and WM_GETDLGCODE is the held
// form's. A transparent component shows its parent's background instead of its own.
#include "platform/com/InterfacedObject.h"
#include "platform/vcl/ExtCtrls.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_forms.h"

// wParam 0 or 1: the component's Transparent; answers 1.
constexpr UINT CM_SETTRANSPARENT = WM_USER + 1;

class TExternalFormComponent : public TCustomPanel, public IExternalFormHolder, public THeldFormFocus {
public:
    explicit TExternalFormComponent(TComponent* Owner);
    ~TExternalFormComponent() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // IExternalFormHolder; the component's life is its owner's, not the references'.
    HRESULT QueryInterface(const GUID& iid, void** obj) override;
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    HRESULT GetHandle(HWND* Handle) override;
    HRESULT SetDialogHandle(HWND Handle) override;

    // The held form gets the focus, then OnFormFocused.
    virtual void FocusExternalForm();
    // Nothing when Form is the one held already; the form held so far is detached.
    virtual void SetExternalForm(IExternalForm* Form);
    IExternalForm* ExternalForm() const { return FExternalForm.Get(); }
    bool Transparent() const { return FTransparent; }
    bool Forwarding() const { return FForwarding; }
    TNotifyEvent OnFormFocused;

    bool FocusHeldForm() override;
    void SetFocus() override;
    void SetBounds(int left, int top, int width, int height) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;

private:
    ComPtr<IExternalForm> FExternalForm;
    bool FForwarding = false;
    bool FTransparent = false;
};
