#pragma once
// The base of the forms the module shows as docked panels of the host. A panel view hands it the
// host's holder; the form then erases its background through the holder's window, copies its
// caption there, names its help topic as a panel of the host ("Panel." and its view name), and
// takes part in the host's focus-tracking callbacks: focusing the panel sets its callback state
// to 1, and the host's callback sets it to 0 again and shows the panel's help when the focus is
// still in the panel.
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_forms.h"

#include <string>

// Sent by the host to tell a panel it has the focus.
constexpr UINT CM_PANELFOCUSED = 0x0BD7;
// What the panel registers with the host's callback service.
constexpr int32_t PanelCallbackInterval = 500;
constexpr int32_t PanelCallbackIdle = 0;
constexpr int32_t PanelCallbackFocused = 1;

class TServerPanelForm : public TServerViewForm, public IServerPanelCallback {
public:
    // Reads the form's text form file, then registers with the host's callback service; a
    // failing service aborts the creation.
    explicit TServerPanelForm(TComponent* AOwner);
    TServerPanelForm(TComponent* AOwner, TNew);
    ~TServerPanelForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // IServerPanelCallback; the form's life follows its owner, not the references.
    HRESULT QueryInterface(const GUID& iid, void** obj) override;
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    HRESULT Callback(DWORD Cookie) override;

    // The host's holder while the panel view is attached (a counted reference); nil before.
    IExternalFormHolder* Holder() const { return FHolder.Get(); }
    void SetHolder(IExternalFormHolder* Holder) { FHolder = Holder; }
    const std::string& ViewName() const { return FViewName; }
    void SetViewName(const std::string& Name) { FViewName = Name; }
    DWORD CallbackCookie() const { return FCallbackCookie; }

    void AfterConstruction() override;
    void SetFocus() override;
    // The form itself is looked up as "Panel." + ViewName in the host's help table.
    int32_t GetHelpContext(TControl* Control, std::string& TopicKey, std::string& HelpFile) override;
    void Dispatch(TMessage& Message) override;

private:
    void Register();
    void SetCallbackState(int32_t State);
    // The window with the keyboard focus is the form, one of its windows, or holds the form.
    bool FocusIsInPanel();

    ComPtr<IExternalFormHolder> FHolder;
    std::string FViewName;
    DWORD FCallbackCookie = 0;
    bool FRegistered = false;
};
