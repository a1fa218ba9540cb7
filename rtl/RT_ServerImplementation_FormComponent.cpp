/*
 * Embeds a form reached through IExternalForm in a panel and keeps the two in step.
 * SetExternalForm takes the form in; from then on the panel's window creation attaches it, window
 * destruction detaches it, and resizing and focus are passed on. Host failures are raised through
 * CheckHostResult, except in the destructor. Dispatch handles the dialog and painting messages
 * that must reach the held form, the parent form or the parent's background instead of the panel.
 */
#include "rtl/RT_ServerImplementation_FormComponent.h"

#include "platform/com/SafeCall.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/RT_WindowUtils.h"

const TClassInfo TExternalFormComponent::Class =
    ClassInfoOf<TExternalFormComponent>("TExternalFormComponent", &TCustomPanel::Class);

TExternalFormComponent::TExternalFormComponent(TComponent* Owner) : TCustomPanel(Owner) {
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetTabStop(true);
}

// The held form goes back to nobody: hidden, without a window and without a holder.
TExternalFormComponent::~TExternalFormComponent() {
    // The member is emptied first, so window teardown later in destruction finds no form to
    // detach. The results go unchecked because an exception must not leave a destructor.
    if (ComPtr<IExternalForm> form = std::move(FExternalForm)) {
        form->Hide();
        form->Detach();
        form->SetHolder(nullptr);
    }
}

HRESULT TExternalFormComponent::QueryInterface(const GUID& iid, void** obj) {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    // No reference is added, since counting does nothing here: the pointer is good only while the
    // component lives.
    if (iid != IUnknown::IID && iid != IExternalFormHolder::IID) return E_NOINTERFACE;
    *obj = static_cast<IExternalFormHolder*>(this);
    return S_OK;
}

HRESULT TExternalFormComponent::GetHandle(HWND* Handle) {
    // Handle() would create a window on demand, so a component without one answers null instead.
    return SafeCallBoundary([&] { *Handle = HandleAllocated() ? TCustomPanel::Handle() : nullptr; }, Handle);
}

HRESULT TExternalFormComponent::SetDialogHandle(HWND Handle) {
    return SafeCallBoundary([&] { Application()->SetDialogHandle(Handle); });
}

void TExternalFormComponent::FocusExternalForm() {
    if (FExternalForm) CheckHostResult(FExternalForm->SetFocus());
    if (OnFormFocused) OnFormFocused(this);
}

bool TExternalFormComponent::FocusHeldForm() {
    if (!FExternalForm) return false;
    CheckHostResult(FExternalForm->FocusFirstControl());
    return true;
}

void TExternalFormComponent::SetExternalForm(IExternalForm* Form) {
    if (Form == FExternalForm.Get()) return;
    if (FExternalForm) CheckHostResult(FExternalForm->Detach());
    FExternalForm = Form;
    if (!Form) return;
    WideString caption;
    CheckHostResult(Form->GetCaption(caption.Put()));
    SetCaption(caption.ToUtf8());
    // Taken off its parent and put back, the component gets a new window, which attaches the
    // form; it keeps its place in the tab order.
    Hide();
    // Parent and tab order are read before the component leaves its parent, because both are lost
    // with SetParent(nullptr).
    TWinControl* parent = Parent();
    const int order = TabOrder();
    SetParent(nullptr);
    SetParent(parent);
    if (parent && order >= 0) SetTabOrder(order);
    // The holder must be known before Show: a TExternalForm that is told to attach without a
    // holder hides itself instead.
    CheckHostResult(Form->SetHolder(this));
    Show();
}

void TExternalFormComponent::SetFocus() {
    TCustomPanel::SetFocus();
    if (HandleAllocated() && Enabled()) FocusExternalForm();
}

void TExternalFormComponent::SetBounds(int left, int top, int width, int height) {
    TCustomPanel::SetBounds(left, top, width, height);
    // The form sits in the panel's own coordinates, so its origin is always 0, 0: a panel at 20,
    // 30 sized 400 by 300 gives the form 0, 0, 400, 300. The size is read back after the base
    // call, which may have adjusted it.
    if (FExternalForm) CheckHostResult(FExternalForm->SetBounds(0, 0, Width(), Height()));
}

void TExternalFormComponent::CreateWnd() {
    TCustomPanel::CreateWnd();
    // Attaching comes after the base call because the form asks its holder for the window made
    // there.
    if (FExternalForm) CheckHostResult(FExternalForm->AttachToHolder());
}

void TExternalFormComponent::DestroyWnd() {
    // Detached while the panel's window still exists; otherwise Windows would destroy the form's
    // window along with its parent.
    if (FExternalForm) CheckHostResult(FExternalForm->Detach());
    TCustomPanel::DestroyWnd();
}

void TExternalFormComponent::Paint() {
    if (!FTransparent) TCustomPanel::Paint();
}

void TExternalFormComponent::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            if (FExternalForm) {
                HWND held = nullptr;
                CheckHostResult(FExternalForm->GetHandle(&held));
                Message.Result = SendMessage(held, WM_GETDLGCODE, Message.WParam, Message.LParam);
                return;
            }
            break;
        case WM_ACTIVATE:
            FocusExternalForm();
            return;
        case CM_DIALOGKEY: {
            TCustomForm* form = GetParentForm(this);
            // GetKeyState is negative while a key is down, so this takes Tab without Alt.
            // FForwarding stops a loop: the parent form may pass the key back down to this
            // component, and that second pass goes to the panel.
            if (!FForwarding && GetKeyState(VK_MENU) >= 0 && Message.WParam == VK_TAB && form) {
                FForwarding = true;
                // Clears the flag on an exception too; left set, it would stop later Tab keys from
                // being forwarded.
                struct TClear {
                    bool& Flag;
                    ~TClear() { Flag = false; }
                } clear{FForwarding};
                Message.Result = SendMessage(form->Handle(), CM_DIALOGKEY, Message.WParam, Message.LParam);
                return;
            }
            break;
        }
        case CM_SETTRANSPARENT:
            FTransparent = Message.WParam != 0;
            Message.Result = 1;
            return;
        case WM_ERASEBKGND:
            // The parent's background is drawn into the DC that WParam carries, and the answer 1
            // tells Windows the erasing is done. Paint draws nothing in this mode, so it stays
            // visible.
            if (FTransparent) {
                PaintBackgroundThroughParent(this, reinterpret_cast<HDC>(Message.WParam));
                Message.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TCustomPanel::Dispatch(Message);
}
