#include "rtl/RT_WindowUtils.h"

#include "rtl/ModuleLifetime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Controls.h"
#include "platform/win/HookPoints.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Registry.h"

#include <algorithm>
#include <cstring>

namespace {

std::string& BoundsKey() {
    static std::string key;
    return key;
}

// The form runtime sets the key at start-up; it goes with the module.
const velmora::TUnitStartupRegistrar WindowUtilsUnit(velmora::TStartupStep::FormRuntime, "RT_WindowUtils", nullptr,
                                                     [] { BoundsKey().clear(); });

struct TBounds {
    int Left, Top, Width, Height;
};

// Moves bounds that no monitor shows into the work area nearest to them, shrinking them to fit.
TBounds KeepOnAMonitor(TBounds b) {
    const RECT r{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
    if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return b;
    MONITORINFO info;
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return b;
    const RECT& work = info.rcWork;
    b.Width = std::min<int>(b.Width, work.right - work.left);
    b.Height = std::min<int>(b.Height, work.bottom - work.top);
    b.Left = std::clamp<int>(b.Left, work.left, work.right - b.Width);
    b.Top = std::clamp<int>(b.Top, work.top, work.bottom - b.Height);
    return b;
}

}  // namespace

// ---- TCustomWndProcObject ----

const TClassInfo TCustomWndProcObject::Class = ClassInfoOf<TCustomWndProcObject>("TCustomWndProcObject", &TObject::Class);

TCustomWndProcObject::TCustomWndProcObject() {
    FWindowHandle = velmora::win::AllocateHWnd([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        TMessage message{msg, wParam, lParam, 0};
        WndProc(message);
        return message.Result;
    });
}

TCustomWndProcObject::~TCustomWndProcObject() {
    if (FWindowHandle) velmora::win::DeallocateHWnd(FWindowHandle);
}

void TCustomWndProcObject::WndProc(TMessage& message) {
    bool handled = false;
    if (OnMessage) OnMessage(message, handled);
    if (!handled) message.Result = DefWindowProcW(FWindowHandle, message.Msg, message.WParam, message.LParam);
}

// ---- Monitors ----

void GetWorkAreaAtPoint(POINT point, MONITORINFO& info) {
    const MONITORINFO zero = [] {
        MONITORINFO z;
        z.cbSize = 0;
        return z;
    }();
    info = zero;
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (!monitor) return;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) info = zero;
}

// ---- Remembered dialog bounds ----

const std::string& GetDialogBoundsKey() { return BoundsKey(); }

void SetDialogBoundsKey(const std::string& key) { BoundsKey() = key; }

void LoadDialogBounds(TControl* dialog, bool size, bool position) {
    // Before the form runtime names the key there is nowhere to read from (not the hive's root).
    if (!dialog || (!size && !position) || BoundsKey().empty()) return;
    TBounds b{dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height()};
    bool storedPlace = false;
    try {
        TRegistryIniFile ini(BoundsKey());
        const std::string section = dialog->ClassName();
        if (size) {
            b.Width = ini.ReadInteger(section, "Width", b.Width);
            b.Height = ini.ReadInteger(section, "Height", b.Height);
        }
        if (position) {
            storedPlace = ini.ValueExists(section, "Left") || ini.ValueExists(section, "Top");
            b.Left = ini.ReadInteger(section, "Left", b.Left);
            b.Top = ini.ReadInteger(section, "Top", b.Top);
        }
    } catch (const Exception&) {
        // An unreadable registry leaves the dialog as it was designed.
        b = TBounds{dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height()};
        storedPlace = false;
    }
    // A stored place may be on a monitor that is gone; a designed one stays as designed.
    if (storedPlace) b = KeepOnAMonitor(b);
    dialog->SetBounds(b.Left, b.Top, b.Width, b.Height);
}

void SaveDialogBounds(TControl* dialog, bool size, bool position) {
    if (!dialog || (!size && !position) || BoundsKey().empty()) return;
    // Opened directly rather than as an INI file, which would drop the writes without a word when
    // the key cannot be made.
    TRegistry registry;
    const std::string key = BoundsKey() + "\\" + dialog->ClassName();
    if (!registry.OpenKey(key, true)) throw ERegistryException("Failed to create key " + key);
    auto write = [&](const char* name, int value) {
        // A value stored as text stays text, as the INI-file view of the registry keeps it.
        if (registry.GetDataType(name) == TRegDataType::rdString) registry.WriteString(name, std::to_string(value));
        else registry.WriteInteger(name, value);
    };
    if (size) {
        write("Width", dialog->Width());
        write("Height", dialog->Height());
    }
    if (position) {
        write("Left", dialog->Left());
        write("Top", dialog->Top());
    }
}

// ---- Code hooks ----

bool WriteCodeBytes(void* address, const void* buffer, size_t count) {
    return velmora::win::WriteHookPoint(address, buffer, count);
}

void InstallCodeHookAt(void* target, const void* replacement, TCodeHook& record) {
    record.Target = nullptr;
    if (!target) return;
    std::memcpy(record.SavedBytes, target, sizeof record.SavedBytes);
    if (WriteCodeBytes(target, replacement, sizeof record.SavedBytes)) record.Target = target;
}

void RemoveCodeHook(TCodeHook& record) {
    if (record.Target) WriteCodeBytes(record.Target, record.SavedBytes, sizeof record.SavedBytes);
}

// ---- Clip regions ----

void SaveClipRegion(HDC dc, const RECT& rect, HRGN& saved, bool exclude) {
    saved = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(dc, saved) != 1) {
        DeleteObject(saved);
        saved = nullptr;
    }
    if (exclude)
        ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    else
        IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void RestoreClipRegion(HDC dc, HRGN& saved) {
    SelectClipRgn(dc, saved);
    if (saved) DeleteObject(saved);
    saved = nullptr;
}

// ---- Backgrounds ----

void PaintBackgroundThroughParent(TWinControl* control, HDC dc) {
    if (!control || !control->HandleAllocated()) return;
    HWND parent = GetParent(control->Handle());
    if (!parent) return;
    const int saved = SaveDC(dc);
    // The parent draws at its own coordinates; its pixel at the control's corner lands at 0, 0.
    OffsetViewportOrgEx(dc, -control->Left(), -control->Top(), nullptr);
    SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessage(parent, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    OffsetViewportOrgEx(dc, control->Left(), control->Top(), nullptr);
    RestoreDC(dc, saved);
}
