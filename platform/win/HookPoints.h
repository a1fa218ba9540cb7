#pragma once
// Routines of the platform that the module may redirect for the whole process, as it would patch
// their code on Windows. Each is reached through a slot that every caller goes through; the slots
// are registered, and writes go into registered slots only, never into other memory.
#include "platform/win/WinTypes.h"

#include <cstddef>

namespace velmora::win {

// Makes size bytes at slot writable through WriteHookPoint (until unregistered).
void RegisterHookPoint(void* slot, size_t size);
void UnregisterHookPoint(void* slot);
// Copies count bytes into a registered slot; false, writing nothing, unless all of them lie
// inside one.
bool WriteHookPoint(void* address, const void* buffer, size_t count);

// Registers a slot for the lifetime of a static object.
struct THookPointRegistrar {
    THookPointRegistrar(void* slot, size_t size) { RegisterHookPoint(slot, size); }
};

// The slot GetWindowDC goes through, and the routine it holds at first.
using TGetWindowDCRoutine = HDC (*)(HWND hwnd);
extern TGetWindowDCRoutine GetWindowDCRoutine;
HDC SystemGetWindowDC(HWND hwnd);

}  // namespace velmora::win
