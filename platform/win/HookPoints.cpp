/*
 * Keeps a table of writable memory ranges, start address to size, and copies bytes only into a
 * range found there; the routine pointer for window DCs is registered at startup.
 */
#include "platform/win/HookPoints.h"

#include "platform/win/DCFlags.h"
#include "platform/win/WinUser.h"

#include <cstring>
#include <map>

namespace velmora::win {
namespace {

// Built on first use, so registrars in other files can run during static initialization in any
// order.
std::map<char*, size_t>& Slots() {
    static std::map<char*, size_t> slots;
    return slots;
}

}  // namespace

void RegisterHookPoint(void* slot, size_t size) {
    if (slot && size) Slots()[static_cast<char*>(slot)] = size;
}

void UnregisterHookPoint(void* slot) { Slots().erase(static_cast<char*>(slot)); }

bool WriteHookPoint(void* address, const void* buffer, size_t count) {
    char* at = static_cast<char*>(address);
    if (!at || !buffer || !count) return false;
    auto it = Slots().upper_bound(at);
    if (it == Slots().begin()) return false;
    --it;
    const size_t offset = size_t(at - it->first);
    // Subtracting avoids the overflow that offset + count could have. In an 8-byte slot, offset 4
    // allows 4 bytes.
    if (offset >= it->second || count > it->second - offset) return false;
    std::memcpy(at, buffer, count);
    return true;
}

HDC SystemGetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_USESTYLE); }

TGetWindowDCRoutine GetWindowDCRoutine = &SystemGetWindowDC;

namespace {
const THookPointRegistrar GetWindowDCPoint(&GetWindowDCRoutine, sizeof GetWindowDCRoutine);
}  // namespace

}  // namespace velmora::win
