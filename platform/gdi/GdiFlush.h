#pragma once
// Drawing here is never batched: every call has reached its pixels when it returns, so a flush
// has nothing to wait for. Callers flush where a batching system would need it.
#include "platform/gdi/GdiTypes.h"

BOOL GdiFlush();
