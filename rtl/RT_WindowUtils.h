#pragma once
// Window utilities shared by the form runtime, the host-form component and the control library:
// an object with its own hidden message window, the monitor under a point, remembered dialog
// bounds, code hooks on the platform's hook points, clip-region save and restore, and painting
// a control's background through its parent window.
#include "platform/gdi/Gdi.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/VclMessages.h"
#include "platform/win/WinUser.h"

#include <cstdint>
#include <functional>
#include <string>

class TControl;
class TWinControl;

// ---- Hidden message window ----
// Every message of the window goes to OnMessage first; what it leaves unhandled goes to the
// window's default procedure, whose answer becomes the result.
class TCustomWndProcObject : public TObject {
public:
    TCustomWndProcObject();
    ~TCustomWndProcObject() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    HWND WindowHandle() const { return FWindowHandle; }
    std::function<void(TMessage& Message, bool& Handled)> OnMessage;

protected:
    virtual void WndProc(TMessage& message);

private:
    HWND FWindowHandle = nullptr;
};

// ---- Monitors ----
// The monitor nearest to the point; info is all zeros when there is none.
void GetWorkAreaAtPoint(POINT point, MONITORINFO& info);

// ---- Remembered dialog bounds ----
// The registry key (under the current user) of remembered bounds: empty until the form runtime
// sets it at start-up, cleared when it shuts down. The control library keeps its layouts there too.
const std::string& GetDialogBoundsKey();
void SetDialogBoundsKey(const std::string& key);
// One subkey per dialog class, named by its class name, with "Width", "Height", "Left", "Top".
// Values that are not stored keep the dialog's own; a registry that cannot be read leaves them
// all. Stored bounds that no monitor shows any more are moved into the nearest work area. While
// the key is empty nothing is read or written.
void LoadDialogBounds(TControl* dialog, bool size, bool position);
void SaveDialogBounds(TControl* dialog, bool size, bool position);

// ---- Code hooks ----
// Redirects a routine of the platform, reached through a registered hook point, to a
// replacement for the whole process. The record keeps the point and the 8 bytes it held.
struct TCodeHook {
    void* Target = nullptr;  // nil when writing the point failed
    uint8_t SavedBytes[8] = {};
};
// Writes into a registered hook point only; true when exactly count bytes were written.
bool WriteCodeBytes(void* address, const void* buffer, size_t count);
void InstallCodeHookAt(void* target, const void* replacement, TCodeHook& record);
// Puts the saved routine back; the record keeps its target, so installing again patches again.
// A replacement that needs the routine it displaced removes its hook, calls it and installs again.
void RemoveCodeHook(TCodeHook& record);

template <class TRoutine>
void InstallCodeHook(TRoutine& target, TRoutine replacement, TCodeHook& record) {
    static_assert(sizeof(TRoutine) == sizeof(TCodeHook::SavedBytes), "a hook point holds one routine address");
    InstallCodeHookAt(&target, &replacement, record);
}

// ---- Clip regions ----
// Saved receives a copy of the DC's own clip region (nullptr when it has none); then the
// rectangle is excluded from the clip area (exclude) or the clip area is narrowed to it.
void SaveClipRegion(HDC dc, const RECT& rect, HRGN& saved, bool exclude);
// Selects saved back as the clip region (nullptr removes clipping) and deletes it.
void RestoreClipRegion(HDC dc, HRGN& saved);

// Saves on construction and restores on every way out of a scope.
class TClipRegionGuard {
public:
    TClipRegionGuard(HDC dc, const RECT& rect, bool exclude) : FDC(dc) { SaveClipRegion(dc, rect, FSaved, exclude); }
    ~TClipRegionGuard() { RestoreClipRegion(FDC, FSaved); }
    TClipRegionGuard(const TClipRegionGuard&) = delete;
    TClipRegionGuard& operator=(const TClipRegionGuard&) = delete;

private:
    HDC FDC;
    HRGN FSaved = nullptr;
};

// ---- Backgrounds ----
// The parent window erases and paints itself into dc at the control's place; nothing when the
// control's window has no parent window.
void PaintBackgroundThroughParent(TWinControl* control, HDC dc);
