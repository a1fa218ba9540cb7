/*
 * Connects a docked form to the host through two objects: the callback service, which holds its
 * focus state, and the holder, whose window paints the background and carries the caption.
 * AfterConstruction registers the form and keeps the cookie that state changes, Callback and the
 * destructor need; until that succeeds the state calls do nothing. The holder arrives separately
 * through SetHolder and may be null.
 */
#include "rtl/Rt_forms_PanelForm.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/RT_ClientAPI.h"

const TClassInfo TServerPanelForm::Class = ClassInfoOf<TServerPanelForm>("TServerPanelForm", &TServerViewForm::Class);

namespace {

// The host's callback service, asked for anew each time; nil without a host.
ComPtr<ICallbackService> CallbackService() {
    ComPtr<ICallbackService> service;
    if (ComPtr<IClient> client = GetClient()) CheckHostResult(client->GetCallbackService(service.Put()));
    return service;
}

}  // namespace

TServerPanelForm::TServerPanelForm(TComponent* AOwner) : TServerViewForm(AOwner) {}

TServerPanelForm::TServerPanelForm(TComponent* AOwner, TNew) : TServerViewForm(AOwner, TNew{}) {}

// Registers only once the constructors have run, because the host receives a pointer to this form
// and its calls must reach a finished object.
void TServerPanelForm::AfterConstruction() {
    TServerViewForm::AfterConstruction();
    Register();
}

void TServerPanelForm::Register() {
    ComPtr<ICallbackService> service = CallbackService();
    if (!service) return;
    DWORD cookie = 0;
    // The cookie goes to a local first: if the host refuses, CheckHostResult raises and the form
    // stays unregistered, so no later call uses a cookie the host never gave.
    CheckHostResult(service->RegisterCallback(this, PanelCallbackInterval, PanelCallbackIdle, &cookie));
    FCallbackCookie = cookie;
    FRegistered = true;
}

TServerPanelForm::~TServerPanelForm() {
    if (FRegistered) {
        // A host that cannot be reached any more has nothing left to unregister.
        try {
            // CallbackService can raise, and an exception leaving a destructor would end the
            // process.
            if (ComPtr<ICallbackService> service = CallbackService()) service->UnregisterCallback(FCallbackCookie);
        } catch (...) {
        }
    }
    FHolder = nullptr;
}

HRESULT TServerPanelForm::QueryInterface(const GUID& iid, void** obj) {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    // IUnknown and the callback interface answer with one pointer, so the form has a single COM
    // identity.
    if (iid != IUnknown::IID && iid != IServerPanelCallback::IID) return E_NOINTERFACE;
    *obj = static_cast<IServerPanelCallback*>(this);
    return S_OK;
}

void TServerPanelForm::SetCallbackState(int32_t State) {
    if (!FRegistered) return;
    if (ComPtr<ICallbackService> service = CallbackService())
        CheckHostResult(service->SetCallbackState(FCallbackCookie, State));
}

void TServerPanelForm::SetFocus() {
    TServerViewForm::SetFocus();
    SetCallbackState(PanelCallbackFocused);
}

bool TServerPanelForm::FocusIsInPanel() {
    HWND focus = GetFocus();
    if (!focus || !HandleAllocated()) return false;
    HWND own = Handle();
    return focus == own || IsChild(own, focus) || IsChild(focus, own);
}

HRESULT TServerPanelForm::Callback(DWORD Cookie) {
    return SafeCallBoundary([&] {
        // A call that comes without a registration or with another cookie ends here, and still
        // returns what SafeCallBoundary gives for a normal finish.
        if (!FRegistered || Cookie != FCallbackCookie) return;
        SetCallbackState(PanelCallbackIdle);
        if (FocusIsInPanel()) ShowDynamicHelpFor(this, this);
    });
}

int32_t TServerPanelForm::GetHelpContext(TControl* Control, std::string& TopicKey, std::string& HelpFile) {
    if (Control == this) {
        WideString file, topic;
        // With the view name Orders the key is Panel.Orders; a panel missing from the table falls
        // through to the inherited lookup.
        if (GetHelpFileAndTopic(WideString("Panel." + FViewName), file, topic)) {
            TopicKey = topic.ToUtf8();
            HelpFile = file.ToUtf8();
            return 1;
        }
    }
    return TServerViewForm::GetHelpContext(Control, TopicKey, HelpFile);
}

void TServerPanelForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND:
            if (!FHolder) return;  // nothing erased until the host holds the panel
            {
                HWND holderWindow = nullptr;
                CheckHostResult(FHolder->GetHandle(&holderWindow));
                HDC dc = reinterpret_cast<HDC>(Message.WParam);
                const int saved = SaveDC(dc);
                const bool doubleBuffered = DoubleBuffered();
                SetDoubleBuffered(false);
                // Declared after both changes so that its destructor undoes them on leaving the
                // block, buffering first and then the device context.
                struct TRestore {
                    TServerPanelForm* Form;
                    HDC Dc;
                    int Saved;
                    bool DoubleBuffered;
                    ~TRestore() {
                        Form->SetDoubleBuffered(DoubleBuffered);
                        RestoreDC(Dc, Saved);
                    }
                } restore{this, dc, saved, doubleBuffered};
                SendMessage(holderWindow, WM_ERASEBKGND, Message.WParam, 0);
            }
            Message.Result = 1;
            return;
        case CM_PANELFOCUSED:
            SetCallbackState(PanelCallbackFocused);
            return;
        case CM_TEXTCHANGED:
            // The form takes its new caption first; the holder's window then gets it converted
            // from UTF-8 to UTF-16.
            TServerViewForm::Dispatch(Message);
            if (FHolder) {
                HWND holderWindow = nullptr;
                CheckHostResult(FHolder->GetHandle(&holderWindow));
                const std::u16string caption = velmora::rtl::Utf8ToUtf16(Caption());
                SetWindowTextW(holderWindow, caption.c_str());
            }
            return;
        default:
            break;
    }
    TServerViewForm::Dispatch(Message);
}
