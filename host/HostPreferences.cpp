/*
 * Builds and runs a dialog for the portal account. The constructor makes the form and its
 * controls, and Show brings it up, using ParameterValue to see which page was asked for. The
 * session state is not stored here: AccountChanged asks the account service and writes the
 * captions from its answer, so it has to run after whatever may change the session. The button's
 * handler signs in or out by the same answer, then refreshes.
 */
#include "host/HostPreferences.h"

#include "host/HostLog.h"
#include "host/HostPortal.h"
#include "host/HostSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr const char* AccountPage = "AccountManagement";

// The value of NAME in "A=1|NAME=2|..."; empty when it is not there.
std::string ParameterValue(const std::string& parameters, const std::string& name) {
    size_t start = 0;
    // Ends once start passes the size: for "A=1|B=2", 7 characters long, start goes 0, 4, 8. An
    // empty text takes one turn and finds nothing.
    while (start <= parameters.size()) {
        const size_t end = std::min(parameters.find('|', start), parameters.size());
        const std::string pair = parameters.substr(start, end - start);
        const size_t equals = pair.find('=');
        // Names compare without case and the first match wins. The split is at the first equals
        // sign, so a value may hold more of them.
        if (equals != std::string::npos && SameText(Trim(pair.substr(0, equals)), name)) return Trim(pair.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

bool SignedIn() {
    bool signedIn = false;
    // A call that fails counts as not signed in.
    return SUCCEEDED(HostPortalAccountService()->GetSignedIn(&signedIn)) && signedIn;
}

template <class T>
T* Place(TForm* form, const char* name, int left, int top, int width, int height) {
    T* control = Create<T>(form);
    control->SetName(name);
    control->SetBounds(left, top, width, height);
    control->SetParent(form);
    return control;
}

}  // namespace

THostPreferences::THostPreferences(HWND owner) : FOwner(owner) {
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    FForm->SetName("HostPreferences");
    FForm->SetCaption("Preferences");
    FForm->SetBorderStyle(bsDialog);
    FForm->SetClientWidth(420);
    FForm->SetClientHeight(170);
    FForm->SetPosition(poMainFormCenter);

    FPage = Place<TLabel>(FForm, "PreferencesPage", 16, 12, 388, 20);
    FPage->Font().SetStyle(TFontStyles{fsBold});
    Place<TBevel>(FForm, "PreferencesPageLine", 16, 34, 388, 2)->SetShape(bsTopLine);
    Place<TLabel>(FForm, "AccountUserLabel", 16, 48, 110, 18)->SetCaption("Portal user:");
    FUser = Place<TLabel>(FForm, "AccountUser", 130, 48, 274, 18);
    Place<TLabel>(FForm, "AccountStatusLabel", 16, 72, 110, 18)->SetCaption("Session:");
    FStatus = Place<TLabel>(FForm, "AccountStatus", 130, 72, 274, 18);
    FSignInOut = Place<TButton>(FForm, "AccountSignInButton", 130, 98, 100, 25);
    FSignInOut->OnClick = [this](TObject*) { SignInOrOut(); };
    auto* close = Place<TButton>(FForm, "PreferencesCloseButton", 324, 134, 80, 25);
    close->SetCaption("Close");
    close->SetCancel(true);
    close->OnClick = [this](TObject*) { FForm->Close(); };
    FPage->SetCaption("Account Management");
    // Comes last, as it writes to the labels and the button made above.
    AccountChanged();
}

THostPreferences::~THostPreferences() { FForm->Free(); }

void THostPreferences::Show(const std::string& parameters) {
    const std::string page = ParameterValue(parameters, "PageName");
    if (!page.empty() && !SameText(page, AccountPage))
        HostLog().Write("host preferences have no page " + Quoted(page) + ": the first page shows");
    AccountChanged();
    // GWLP_HWNDPARENT sets the owner of a top-level window, which keeps the dialog above it. An
    // owner window already destroyed is passed over.
    if (FOwner && IsWindow(FOwner)) SetWindowLongPtrW(FForm->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(FOwner));
    FForm->Show();
    FForm->BringToFront();
    HostLog().Write("host shows preferences page " + Quoted(AccountPage));
}

void THostPreferences::AccountChanged() {
    const bool signedIn = SignedIn();
    FUser->SetCaption(HostSettings().PortalUser);
    FStatus->SetCaption(signedIn ? "Signed in" : "Not signed in");
    FSignInOut->SetCaption(signedIn ? "Sign Out" : "Sign In");
}

// The same service, and so the same events for the module, as the panel's own button.
void THostPreferences::SignInOrOut() {
    ComPtr<IPortalAccountService> service = HostPortalAccountService();
    if (SignedIn()) {
        int32_t result = 0;
        service->SignOut(&result);
    } else {
        service->SignIn(1, 0, false);
    }
    // Reads the session anew whatever the calls answered, so a refused sign-in still shows as not
    // signed in.
    AccountChanged();
}
