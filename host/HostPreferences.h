#pragma once
// The host's preferences window, opened by the process "Client:SetupPreferences" (the panel's
// "Account Preferences" asks for it with PageName=AccountManagement). The host has one page, the
// portal account: who the account service signs in, whether the session is open, and a button
// that signs in or out through the same account service as the panel's own button. One window:
// asking again brings it to the front at the page asked for. It belongs to the host's main window,
// so it stays above it while the person works in the panel.
#include "platform/vcl/Forms.h"

#include <string>

class TButton;
class TLabel;

class THostPreferences {
public:
    explicit THostPreferences(HWND owner);
    ~THostPreferences();
    THostPreferences(const THostPreferences&) = delete;
    THostPreferences& operator=(const THostPreferences&) = delete;

    // Shows the window at the page the parameters name ("PageName=NAME", pairs joined by "|"); a
    // page the host does not have shows the first one, and the log says so.
    void Show(const std::string& parameters);
    // The session may have changed (a sign-in or sign-out from anywhere): the page reads it anew.
    void AccountChanged();
    TForm& Form() { return *FForm; }

private:
    void SignInOrOut();

    HWND FOwner;
    TForm* FForm = nullptr;
    TLabel* FPage = nullptr;
    TLabel* FUser = nullptr;
    TLabel* FStatus = nullptr;
    TButton* FSignInOut = nullptr;
};
