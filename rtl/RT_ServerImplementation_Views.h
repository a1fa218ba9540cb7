#pragma once
// The forms the module hands to the host: a wrapper implements IExternalForm over one of the
// module's forms, and the host puts that form into a window of its own (its holder).
//
//   TExternalForm          the wrapper; frees its form when it goes (at once, after the current
//                          message, or through a TDelayedDestroyer)
//   TAbstractServerView    a view the host docks, with drag-and-drop feedback
//   TServerPanelView       a view over a panel form, which it hands the host's holder
//   TDocumentOptionsView   a document kind's options form
//   TOptionsPage           a page of the host's options dialog over a form that answers IOptionsPage
//   TDelayedDestroyer      frees an object once the message it posted to itself arrives
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/vcl/Forms.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_forms.h"

#include <string>

class TServerPanelForm;
class TDocumentOptionsView;

// The wparam-free message that frees a delayed object; the form toolkit's own release number.
constexpr UINT DelayedReleaseMessage = 0xB021;

class TExternalForm : public TImplements<TInterfacedObject, IExternalForm> {
public:
    // Form may be nil. With a form: no border, and the form's activation event replaced by an
    // empty one of the wrapper (the host activates its own windows).
    TExternalForm(TCustomForm* Form, bool FreeFormAtOnce);

    HRESULT SetHolder(IExternalFormHolder* Holder) override;
    HRESULT AttachToHolder() override;
    HRESULT Detach() override;
    HRESULT GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) override;
    HRESULT GetCaption(BSTR* Caption) override;
    HRESULT GetHandle(HWND* Handle) override;
    HRESULT Hide() override;
    HRESULT SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
    HRESULT SetFocus() override;
    HRESULT Show() override;
    HRESULT FocusFirstControl() override;

    TCustomForm* Form() const { return FForm; }
    IExternalFormHolder* Holder() const { return FHolder.Get(); }
    // Frees the form now and forgets it (a view whose creation is abandoned).
    void FreeFormNow();
    bool FreeFormAtOnce() const { return FFreeFormAtOnce; }

protected:
    ~TExternalForm() override;

    // The work of the interface methods; the three a descendant may extend are virtual.
    virtual void DoSetHolder(IExternalFormHolder* Holder);
    virtual WideString DoGetCaption();
    virtual void DoSetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height);
    void DoAttachToHolder();
    void DoDetach();

private:
    void FreeForm();

    bool FFreeFormAtOnce;
    TCustomForm* FForm;
    ComPtr<IExternalFormHolder> FHolder;
};

class TAbstractServerView : public TImplements<TExternalForm, IServerView, IServerViewDragFeedback> {
public:
    // A panel form learns its view name here.
    TAbstractServerView(const std::string& ViewName, TCustomForm* Form);

    // IExternalForm, as the wrapper answers it.
    HRESULT SetHolder(IExternalFormHolder* Holder) override { return TExternalForm::SetHolder(Holder); }
    HRESULT AttachToHolder() override { return TExternalForm::AttachToHolder(); }
    HRESULT Detach() override { return TExternalForm::Detach(); }
    HRESULT GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) override {
        return TExternalForm::GetBounds(Left, Top, Width, Height);
    }
    HRESULT GetCaption(BSTR* Caption) override { return TExternalForm::GetCaption(Caption); }
    HRESULT GetHandle(HWND* Handle) override { return TExternalForm::GetHandle(Handle); }
    HRESULT Hide() override { return TExternalForm::Hide(); }
    HRESULT SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override {
        return TExternalForm::SetBounds(Left, Top, Width, Height);
    }
    HRESULT SetFocus() override { return TExternalForm::SetFocus(); }
    HRESULT Show() override { return TExternalForm::Show(); }
    HRESULT FocusFirstControl() override { return TExternalForm::FocusFirstControl(); }

    // IServerView
    HRESULT GetViewCode(int32_t* Code) override;
    HRESULT GetViewName(BSTR* Name) override;
    HRESULT GetViewTitle(BSTR* Title) override;
    HRESULT ViewNotifyA(int32_t Value) override;
    HRESULT ViewNotifyB(int32_t Value) override;
    HRESULT GetViewTitleFor(int32_t Value, BSTR* Title) override;
    HRESULT ViewNotifyC(int32_t Value) override;

    // IServerViewDragFeedback
    HRESULT DragOver(IUnknown* Feedback) override;
    HRESULT Drop(IUnknown* Data) override;
    HRESULT DragEnter(int32_t Value) override;
    HRESULT DragLeave(int32_t Value) override;
    HRESULT AcceptsDrop(int32_t Value1, int32_t Value2, int32_t Value3, bool* Accept) override;

    const std::string& ViewName() const { return FViewName; }
    const std::string& Title() const { return FTitle; }

protected:
    virtual int32_t DoGetViewCode() = 0;
    virtual WideString DoGetViewName();
    virtual std::string GetTitleText();
    virtual void DoViewNotifyA(int32_t Value);
    virtual void DoViewNotifyB(int32_t Value);
    // Sets the host's drag cursor to the system's "no" cursor.
    virtual void DoDragOver(IUnknown* Feedback);
    virtual void DoDrop(IUnknown* Data);
    virtual void DoDragEnter(int32_t Value);
    virtual void DoDragLeave(int32_t Value);
    virtual bool DoAcceptsDrop(int32_t Value1, int32_t Value2, int32_t Value3);
    virtual WideString DoGetViewTitleFor(int32_t Value);
    virtual void DoViewNotifyC(int32_t Value);

    // The view title as GetViewTitle answers it (kept in Title).
    WideString ViewTitle();

private:
    std::string FViewName;
    std::string FTitle;
};


class TServerPanelView : public TAbstractServerView {
public:
    TServerPanelView(const std::string& ViewName, TCustomForm* Form);
    TServerPanelForm* PanelForm() const { return FPanelForm; }

protected:
    // The panel form keeps the holder too, for painting and captions.
    void DoSetHolder(IExternalFormHolder* Holder) override;
    int32_t DoGetViewCode() override { return -1; }

private:
    TServerPanelForm* FPanelForm;
};

// The base of a document kind's options form: the options view stores itself in OptionsView,
// and the nine operations are what the host asks of the form through that view.
class TDocumentOptionsForm : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TDocumentOptionsView* OptionsView = nullptr;

    virtual void OptionsCallA(const std::string& Text) {}
    virtual bool OptionsCallB() { return false; }
    virtual void OptionsCallC() {}
    virtual void OptionsCallD() {}
    virtual bool OptionsCallE() { return false; }
    virtual void OptionsCallF() {}
    virtual void OptionsCallG() {}
    virtual void OptionsCallH(const std::string& Text1, const std::string& Text2) {}
    virtual ComPtr<IUnknown> OptionsCallI(const std::string& Text) { return nullptr; }
};

class TDocumentOptionsView : public TImplements<TExternalForm, IDocumentOptionsView> {
public:
    explicit TDocumentOptionsView(TDocumentOptionsForm* OptionsForm);

    HRESULT SetHolder(IExternalFormHolder* Holder) override { return TExternalForm::SetHolder(Holder); }
    HRESULT AttachToHolder() override { return TExternalForm::AttachToHolder(); }
    HRESULT Detach() override { return TExternalForm::Detach(); }
    HRESULT GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) override {
        return TExternalForm::GetBounds(Left, Top, Width, Height);
    }
    HRESULT GetCaption(BSTR* Caption) override { return TExternalForm::GetCaption(Caption); }
    HRESULT GetHandle(HWND* Handle) override { return TExternalForm::GetHandle(Handle); }
    HRESULT Hide() override { return TExternalForm::Hide(); }
    HRESULT SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override {
        return TExternalForm::SetBounds(Left, Top, Width, Height);
    }
    HRESULT SetFocus() override { return TExternalForm::SetFocus(); }
    HRESULT Show() override { return TExternalForm::Show(); }
    HRESULT FocusFirstControl() override { return TExternalForm::FocusFirstControl(); }

    HRESULT OptionsCallA(BSTR Text) override;
    HRESULT OptionsCallB(bool* Flag) override;
    HRESULT OptionsCallC() override;
    HRESULT OptionsCallD() override;
    HRESULT OptionsCallE(bool* Flag) override;
    HRESULT OptionsCallF() override;
    HRESULT OptionsCallG() override;
    HRESULT OptionsCallH(BSTR Text1, BSTR Text2) override;
    HRESULT OptionsCallI(BSTR Text, IUnknown** Value) override;

    TDocumentOptionsForm* OptionsForm() const { return FOptionsForm; }

protected:
    ~TDocumentOptionsView() override;

private:
    // The options form, which raises when there is none.
    TDocumentOptionsForm& Target();
    TDocumentOptionsForm* FOptionsForm;
};

// A page of the host's options dialog. Every method presets its outputs (False, -1) and, with a
// form, calls the same method of the form's own IOptionsPage; a form without one fails them all.
class TOptionsPage : public TImplements<TExternalForm, IOptionsPage> {
public:
    explicit TOptionsPage(TCustomForm* Form);

    HRESULT PageQueryFlag(bool* Flag) override;
    HRESULT PageSetFlag(bool Flag) override;
    HRESULT PageActionA() override;
    HRESULT PageActionB() override;
    HRESULT PageQueryValue(int32_t* Value) override;
    HRESULT PageActionC() override;
    HRESULT PageActionD() override;

private:
    // The form's IOptionsPage, nil without a form; a form that has none raises.
    ComPtr<IOptionsPage> FormPage();
};

// Frees Target once the message it posts to its own window at creation arrives, then itself.
class TDelayedDestroyer {
public:
    // Owns itself from here on.
    static void Start(TObject* Target);
    HWND Window() const { return FWindow; }

private:
    explicit TDelayedDestroyer(TObject* Target);
    ~TDelayedDestroyer();
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND FWindow = nullptr;
    TObject* FTarget;
};
