/*
 * Wraps VCL forms as COM objects that the host can place, focus, query and drop. The base wrapper
 * attaches a form to the window of its holder, detaches it again and decides when the form is
 * freed; server views, the document options view and options pages add their own calls on top.
 * Interface methods run inside SafeCallBoundary and mostly hand over to a virtual Do operation or
 * to the form itself. A form that cannot be freed on the spot goes through its own Release or
 * through TDelayedDestroyer.
 */
#include "rtl/RT_ServerImplementation_Views.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/MessageQueue.h"
#include "rtl/Rt_forms_PanelForm.h"

#include <utility>
#include <vector>

const TClassInfo TDocumentOptionsForm::Class =
    ClassInfoOf<TDocumentOptionsForm>("TDocumentOptionsForm", &TFormWithHelp::Class);

namespace {

bool HostShuttingDownOrGone() {
    ComPtr<IClient> client = GetClient();
    // Without a client there is nobody to ask, so the answer is the same as for a host that is
    // closing.
    if (!client) return true;
    bool shuttingDown = false;
    // A host that cannot say is treated as going: a form freed now cannot outlive the module.
    if (FAILED(client->GetIsShuttingDown(&shuttingDown))) return true;
    return shuttingDown;
}

}  // namespace

// --- External form ---------------------------------------------------------------------------

TExternalForm::TExternalForm(TCustomForm* Form, bool FreeFormAtOnce) : FFreeFormAtOnce(FreeFormAtOnce), FForm(Form) {
    // A wrapper without a form is allowed; the operations below test FForm and then do nothing or
    // answer an empty value.
    if (!FForm) return;
    // The form is going to live inside another window, so it must not bring its own border and
    // title bar.
    FForm->SetBorderStyle(bsNone);
    FForm->OnActivate = [](TObject*) {};
}

TExternalForm::~TExternalForm() {
    // The host owns its holder; the wrapper only forgets it.
    (void)FHolder.Detach();
    FreeForm();
}

void TExternalForm::FreeForm() {
    // The pointer is cleared before the form is freed, so a call that comes back in during the
    // freeing finds no form.
    TCustomForm* form = std::exchange(FForm, nullptr);
    if (!form) return;
    // Three ways out. The form is freed now when asked for or when the host is going; otherwise
    // Release posts a message to the form's own window, so that code still running in the form can
    // finish. A form without a window cannot receive that message, so TDelayedDestroyer waits on a
    // window of its own.
    if (FFreeFormAtOnce || HostShuttingDownOrGone()) form->Free();
    else if (form->HandleAllocated()) form->Release();
    else TDelayedDestroyer::Start(form);
}

void TExternalForm::FreeFormNow() {
    if (TCustomForm* form = std::exchange(FForm, nullptr)) form->Free();
}

void TExternalForm::DoSetHolder(IExternalFormHolder* Holder) {
    FHolder = Holder;
    // Without a holder the form has no window to live in, so its own window is taken down too.
    if (FForm && !Holder) DoDetach();
}

void TExternalForm::DoAttachToHolder() {
    if (!FForm) return;
    // The position is saved because changing the parent window can move the form. It is put back
    // at the end, while width and height are read only then, so the size the form has by that time
    // is kept.
    const int left = FForm->Left();
    const int top = FForm->Top();
    if (FHolder) {
        HWND window = nullptr;
        // The holder may answer null while it has no window, which is why TExternalFormComponent
        // asks for the attach only after creating its own.
        CheckHostResult(FHolder->GetHandle(&window));
        FForm->SetParentWindow(window);
        FForm->Show();
    } else {
        FForm->Hide();
    }
    FForm->SetBounds(left, top, FForm->Width(), FForm->Height());
}

// The window goes, the form stays: a later attach makes a new window with the same state.
void TExternalForm::DoDetach() {
    if (!FForm) return;
    // Called before the window is destroyed, so the handler can still use the form's controls.
    if (FForm->OnHide) FForm->OnHide(FForm);
    // Tells the VCL that the window will be made again, so controls save their contents instead of
    // losing them. The flag must come off on failure as well, or a later final destruction would
    // look like a temporary one.
    FForm->ControlState().Include(csRecreating);
    try {
        FForm->DestroyHandle();
    } catch (...) {
        FForm->ControlState().Exclude(csRecreating);
        throw;
    }
    FForm->ControlState().Exclude(csRecreating);
    // Hidden before the parent window is cleared, so the form does not come up again as a
    // top-level window.
    FForm->Hide();
    FForm->SetParentWindow(nullptr);
}

WideString TExternalForm::DoGetCaption() { return FForm ? WideString(FForm->Caption()) : WideString(); }

void TExternalForm::DoSetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    if (FForm) FForm->SetBounds(Left, Top, Width, Height);
}

HRESULT TExternalForm::SetHolder(IExternalFormHolder* Holder) {
    // Like the other interface methods here, this is the boundary: exceptions from the work inside
    // are turned into an HRESULT, and subclasses change behaviour by overriding the Do method.
    return SafeCallBoundary([&] { DoSetHolder(Holder); });
}

HRESULT TExternalForm::AttachToHolder() {
    return SafeCallBoundary([&] { DoAttachToHolder(); });
}

HRESULT TExternalForm::Detach() {
    return SafeCallBoundary([&] { DoDetach(); });
}

HRESULT TExternalForm::GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) {
    return SafeCallBoundary(
        [&] {
            if (!FForm) return;
            *Left = FForm->Left();
            *Top = FForm->Top();
            *Width = FForm->Width();
            *Height = FForm->Height();
        },
        Left, Top, Width, Height);
}

HRESULT TExternalForm::GetCaption(BSTR* Caption) {
    // Detach passes the string to the caller, who frees it under the usual COM rule for BSTR
    // outputs.
    return SafeCallBoundary([&] { *Caption = DoGetCaption().Detach(); }, Caption);
}

HRESULT TExternalForm::GetHandle(HWND* Handle) {
    // Asking Handle() directly would create the window, so a detached form answers null.
    return SafeCallBoundary([&] { *Handle = FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr; }, Handle);
}

HRESULT TExternalForm::Hide() {
    return SafeCallBoundary([&] {
        if (FForm) FForm->Hide();
    });
}

HRESULT TExternalForm::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    return SafeCallBoundary([&] { DoSetBounds(Left, Top, Width, Height); });
}

HRESULT TExternalForm::SetFocus() {
    return SafeCallBoundary([&] {
        // The VCL raises an exception when a hidden or disabled form is focused; these tests turn
        // such a request into no action.
        if (FForm && FForm->Visible() && FForm->Enabled() && FForm->CanFocus()) FForm->SetFocus();
    });
}

HRESULT TExternalForm::Show() {
    return SafeCallBoundary([&] {
        if (FForm) FForm->Show();
    });
}

// The first tab stop is taken even when it cannot be focused: the focus attempt then raises.
HRESULT TExternalForm::FocusFirstControl() {
    return SafeCallBoundary([&] {
        if (!FForm) return;
        std::vector<TWinControl*> order;
        FForm->GetTabOrderList(order);
        for (TWinControl* control : order) {
            // Controls that are not tab stops are passed over: with a label panel (no stop), an
            // edit and a button in order, the edit gets the focus. When none is a stop, the focus
            // stays where it is.
            if (!control->TabStop()) continue;
            control->SetFocus();
            return;
        }
    });
}

// --- Server views ----------------------------------------------------------------------------

TAbstractServerView::TAbstractServerView(const std::string& ViewName, TCustomForm* Form)
    : TImplements(Form, false), FViewName(ViewName) {
    // Other kinds of form are accepted as well; they are just not told the view name.
    if (auto* panel = dynamic_cast<TServerPanelForm*>(Form)) panel->SetViewName(ViewName);
}

WideString TAbstractServerView::DoGetViewName() { return WideString(FViewName); }
std::string TAbstractServerView::GetTitleText() { return {}; }
void TAbstractServerView::DoViewNotifyA(int32_t) {}
void TAbstractServerView::DoViewNotifyB(int32_t) {}

// The feedback object's slot 8 sets the drag cursor; it is reached by its slot, as the host
// hands no interface identifier for it.
void TAbstractServerView::DoDragOver(IUnknown* Feedback) {
    if (!Feedback) throw EInvalidPointer("No drag feedback object");
    auto* feedback = reinterpret_cast<IHostDragFeedback*>(Feedback);
    // The default view refuses drops, so it shows the "no" cursor, in line with DoAcceptsDrop
    // answering false. A view that takes drops has to override both.
    CheckHostResult(feedback->SetDragCursor(LoadCursorW(nullptr, IDC_NO)));
}

void TAbstractServerView::DoDrop(IUnknown*) {}
void TAbstractServerView::DoDragEnter(int32_t) {}
void TAbstractServerView::DoDragLeave(int32_t) {}
bool TAbstractServerView::DoAcceptsDrop(int32_t, int32_t, int32_t) { return false; }
// The value is ignored by default, so a view with one title needs to override only GetTitleText.
WideString TAbstractServerView::DoGetViewTitleFor(int32_t) { return ViewTitle(); }
// Falls through to the first notification, so an override of DoViewNotifyA sees both kinds unless
// this one is overridden too.
void TAbstractServerView::DoViewNotifyC(int32_t Value) { DoViewNotifyA(Value); }

WideString TAbstractServerView::ViewTitle() {
    // The text is built afresh on each request, and FTitle keeps the latest result.
    FTitle = GetTitleText();
    return WideString(FTitle);
}

HRESULT TAbstractServerView::GetViewCode(int32_t* Code) {
    return SafeCallBoundary([&] { *Code = DoGetViewCode(); }, Code);
}

HRESULT TAbstractServerView::GetViewName(BSTR* Name) {
    return SafeCallBoundary([&] { *Name = DoGetViewName().Detach(); }, Name);
}

HRESULT TAbstractServerView::GetViewTitle(BSTR* Title) {
    return SafeCallBoundary([&] { *Title = ViewTitle().Detach(); }, Title);
}

HRESULT TAbstractServerView::ViewNotifyA(int32_t Value) {
    return SafeCallBoundary([&] { DoViewNotifyA(Value); });
}

HRESULT TAbstractServerView::ViewNotifyB(int32_t Value) {
    return SafeCallBoundary([&] { DoViewNotifyB(Value); });
}

HRESULT TAbstractServerView::GetViewTitleFor(int32_t Value, BSTR* Title) {
    return SafeCallBoundary([&] { *Title = DoGetViewTitleFor(Value).Detach(); }, Title);
}

HRESULT TAbstractServerView::ViewNotifyC(int32_t Value) {
    return SafeCallBoundary([&] { DoViewNotifyC(Value); });
}

HRESULT TAbstractServerView::DragOver(IUnknown* Feedback) {
    return SafeCallBoundary([&] { DoDragOver(Feedback); });
}

HRESULT TAbstractServerView::Drop(IUnknown* Data) {
    return SafeCallBoundary([&] { DoDrop(Data); });
}

HRESULT TAbstractServerView::DragEnter(int32_t Value) {
    return SafeCallBoundary([&] { DoDragEnter(Value); });
}

HRESULT TAbstractServerView::DragLeave(int32_t Value) {
    return SafeCallBoundary([&] { DoDragLeave(Value); });
}

HRESULT TAbstractServerView::AcceptsDrop(int32_t Value1, int32_t Value2, int32_t Value3, bool* Accept) {
    return SafeCallBoundary([&] { *Accept = DoAcceptsDrop(Value1, Value2, Value3); }, Accept);
}

TServerPanelView::TServerPanelView(const std::string& ViewName, TCustomForm* Form)
    : TAbstractServerView(ViewName, Form), FPanelForm(dynamic_cast<TServerPanelForm*>(Form)) {}

void TServerPanelView::DoSetHolder(IExternalFormHolder* Holder) {
    // The base goes first: with a null holder the form is already detached when the panel form
    // hears of it.
    TAbstractServerView::DoSetHolder(Holder);
    if (FPanelForm) FPanelForm->SetHolder(Holder);
}

// --- Document options view -------------------------------------------------------------------

TDocumentOptionsView::TDocumentOptionsView(TDocumentOptionsForm* OptionsForm)
    : TImplements(OptionsForm, false), FOptionsForm(OptionsForm) {
    // Form and view point at each other from here on; the destructor takes the form's side of the
    // link back.
    if (FOptionsForm) FOptionsForm->OptionsView = this;
}

// The form may outlive the view by a message: it must not point back at a view that is gone.
TDocumentOptionsView::~TDocumentOptionsView() {
    // The comparison leaves the link alone when the form has since been given another view. This
    // body runs before the base destructor lets go of the form, so the pointer can still be used.
    if (FOptionsForm && FOptionsForm->OptionsView == this) FOptionsForm->OptionsView = nullptr;
}

TDocumentOptionsForm& TDocumentOptionsView::Target() {
    // Raised inside the callers' SafeCallBoundary, so the host gets a failure code instead of a
    // call through a null form.
    if (!FOptionsForm) throw EInvalidOperation("The options view has no form");
    return *FOptionsForm;
}

HRESULT TDocumentOptionsView::OptionsCallA(BSTR Text) {
    // Text arrives as UTF-16 and is handed to the form as UTF-8, as in the other calls that take
    // text.
    return SafeCallBoundary([&] { Target().OptionsCallA(WideString::FromBSTR(Text).ToUtf8()); });
}

HRESULT TDocumentOptionsView::OptionsCallB(bool* Flag) {
    return SafeCallBoundary([&] { *Flag = Target().OptionsCallB(); }, Flag);
}

HRESULT TDocumentOptionsView::OptionsCallC() {
    return SafeCallBoundary([&] { Target().OptionsCallC(); });
}

HRESULT TDocumentOptionsView::OptionsCallD() {
    return SafeCallBoundary([&] { Target().OptionsCallD(); });
}

HRESULT TDocumentOptionsView::OptionsCallE(bool* Flag) {
    return SafeCallBoundary([&] { *Flag = Target().OptionsCallE(); }, Flag);
}

HRESULT TDocumentOptionsView::OptionsCallF() {
    return SafeCallBoundary([&] { Target().OptionsCallF(); });
}

HRESULT TDocumentOptionsView::OptionsCallG() {
    return SafeCallBoundary([&] { Target().OptionsCallG(); });
}

HRESULT TDocumentOptionsView::OptionsCallH(BSTR Text1, BSTR Text2) {
    return SafeCallBoundary([&] {
        Target().OptionsCallH(WideString::FromBSTR(Text1).ToUtf8(), WideString::FromBSTR(Text2).ToUtf8());
    });
}

HRESULT TDocumentOptionsView::OptionsCallI(BSTR Text, IUnknown** Value) {
    // Detach gives the caller the reference the form returned, so the caller has to release it.
    return SafeCallBoundary([&] { *Value = Target().OptionsCallI(WideString::FromBSTR(Text).ToUtf8()).Detach(); },
                            Value);
}

// --- Options page ----------------------------------------------------------------------------

TOptionsPage::TOptionsPage(TCustomForm* Form) : TImplements(Form, true) {}

// Finds the page operations on the form itself, which must implement IOptionsPage next to being a
// form. No form gives null, which callers treat as nothing to do; a form without the interface
// raises an error.
ComPtr<IOptionsPage> TOptionsPage::FormPage() {
    if (!Form()) return nullptr;
    auto* page = dynamic_cast<IOptionsPage*>(Form());
    if (!page) throw EIntfCastError("Interface not supported");
    return ComPtr<IOptionsPage>(page);
}

HRESULT TOptionsPage::PageQueryFlag(bool* Flag) {
    return SafeCallBoundary(
        [&] {
            // The form answers into a local, so the output is written only after the call
            // succeeded. Without a form the answer is false.
            bool flag = false;
            if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageQueryFlag(&flag));
            *Flag = flag;
        },
        Flag);
}

HRESULT TOptionsPage::PageSetFlag(bool Flag) {
    return SafeCallBoundary([&] {
        if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageSetFlag(Flag));
    });
}

HRESULT TOptionsPage::PageActionA() {
    return SafeCallBoundary([&] {
        // Without a form the action is skipped and counts as done.
        if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageActionA());
    });
}

HRESULT TOptionsPage::PageActionB() {
    return SafeCallBoundary([&] {
        if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageActionB());
    });
}

HRESULT TOptionsPage::PageQueryValue(int32_t* Value) {
    return SafeCallBoundary(
        [&] {
            // With no form the host gets -1; when the form's call fails, CheckHostResult raises
            // before the output is written.
            int32_t value = -1;
            if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageQueryValue(&value));
            *Value = value;
        },
        Value);
}

HRESULT TOptionsPage::PageActionC() {
    return SafeCallBoundary([&] {
        if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageActionC());
    });
}

HRESULT TOptionsPage::PageActionD() {
    return SafeCallBoundary([&] {
        if (ComPtr<IOptionsPage> page = FormPage()) CheckHostResult(page->PageActionD());
    });
}

// --- Delayed destroyer -----------------------------------------------------------------------

void TDelayedDestroyer::Start(TObject* Target) { new TDelayedDestroyer(Target); }

// The object owns itself: Start keeps no pointer to it, and it is deleted in WindowProc once its
// message arrives.
TDelayedDestroyer::TDelayedDestroyer(TObject* Target) : FTarget(Target) {
    FWindow = velmora::win::AllocateHWnd(
        [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(hwnd, message, wParam, lParam); });
    // Posted, not sent: the target lives on until this thread's message loop runs, after the
    // current callers have returned. Without a running loop it is never freed.
    PostMessage(FWindow, DelayedReleaseMessage, 0, 0);
}

TDelayedDestroyer::~TDelayedDestroyer() { velmora::win::DeallocateHWnd(FWindow); }

LRESULT TDelayedDestroyer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation and other system messages also come through here and must get their default
    // handling.
    if (message != DelayedReleaseMessage) return DefWindowProcW(hwnd, message, wParam, lParam);
    TObject* target = std::exchange(FTarget, nullptr);
    struct TSelf {
        TDelayedDestroyer* Destroyer;
        // Deletes the destroyer, and with it the window, on leaving WindowProc, even when freeing
        // the target raises. No member may be touched after that, hence the constant result.
        ~TSelf() { delete Destroyer; }
    } self{this};
    if (target) target->Free();
    return 0;
}
