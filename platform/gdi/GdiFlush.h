#pragma once
// Drawing here is never batched: every call has reached its pixels when it returns, so a flush
// has nothing to wait for. Callers flush where a batching system would need it; after drawing on
// the screen DC, a flush is when a presenter on a display shows that drawing (ScreenReads.h).
#include "platform/gdi/GdiTypes.h"

BOOL GdiFlush();
