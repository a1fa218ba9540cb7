#pragma once
// The host's services behind IClient: the user-interface service (status texts and progress),
// the callback service (timed callbacks of panels) and the options storage.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class THostUserInterfaceService : public TImplements<TInterfacedObject, IUserInterfaceService> {
public:
    HRESULT ShortcutHandled() override;
    HRESULT UIReserved04() override;
    HRESULT HandleShortcut(int32_t Key, int32_t Alt, int32_t Shift, int32_t Ctrl, int32_t* Handled) override;
    HRESULT UIReserved06() override;
    HRESULT UIReserved07() override;
    HRESULT UIReserved08() override;
    HRESULT UIReserved09() override;
    HRESULT UIReserved10() override;
    HRESULT UIReserved11() override;
    // Logged as "status <code> <text>"; code 2 sets the status text, a temporary status (-3 to
    // -4) puts back the text it began on, and the progress codes move the shown progress.
    HRESULT SendStatus(int32_t Code, BSTR Text) override;

    const std::string& StatusText() const { return FStatusText; }
    bool ProgressShown() const { return FProgressShown; }
    const std::string& ProgressCaption() const { return FProgressCaption; }
    int ProgressPercent() const { return FProgressPercent; }
    // Told after each status code (the main window's status bar follows it).
    std::function<void(const THostUserInterfaceService&)> OnStatusChanged;

private:
    std::string FStatusText;
    std::vector<std::string> FTemporaryStatus;
    bool FProgressShown = false;
    std::string FProgressCaption;
    int FProgressPercent = 0;
};

class THostCallbackService : public TImplements<TInterfacedObject, ICallbackService> {
public:
    THostCallbackService();

    HRESULT RegisterCallback(IServerPanelCallback* Callback, int32_t Interval, int32_t State, DWORD* Cookie) override;
    HRESULT UnregisterCallback(DWORD Cookie) override;
    HRESULT GetCallbackState(DWORD Cookie, int32_t* Running) override;
    HRESULT SetCallbackState(DWORD Cookie, int32_t State) override;

    // Drops every registration (the host's shut-down).
    void Clear();
    size_t Count() const { return FCallbacks.size(); }

protected:
    ~THostCallbackService() override;

private:
    struct TRegistration {
        ComPtr<IServerPanelCallback> Callback;
        int32_t Interval = 0;
        bool Running = false;
    };
    void Fire(DWORD cookie);

    HWND FTimerTarget = nullptr;
    DWORD FLastCookie = 0;
    std::map<DWORD, TRegistration> FCallbacks;
};
