/*
 * Keeps one last error code per thread, starting at 0.
 */
#include "platform/win/WinError.h"

namespace {
thread_local DWORD LastError = 0;
}

DWORD GetLastError() { return LastError; }
void SetLastError(DWORD errorCode) { LastError = errorCode; }
