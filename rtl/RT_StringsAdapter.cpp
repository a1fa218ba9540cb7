/*
 * Answers a string list's count, items and positions over COM, converting between its text and
 * BSTR, with each body run through SafeCallBoundary.
 */
#include "rtl/RT_StringsAdapter.h"

#include "platform/com/SafeCall.h"

HRESULT TStringsAdapter::GetCount(int32_t* Count) {
    return SafeCallBoundary([&] { *Count = FStrings.Count(); }, Count);
}

HRESULT TStringsAdapter::GetItem(int32_t Index, BSTR* Item) {
    // Detach passes ownership of the BSTR to the caller.
    return SafeCallBoundary([&] { *Item = WideString(FStrings.Get(Index)).Detach(); }, Item);
}

HRESULT TStringsAdapter::IndexOf(BSTR Item, int32_t* Index) {
    return SafeCallBoundary([&] { *Index = FStrings.IndexOf(WideString::FromBSTR(Item).ToUtf8()); }, Index);
}
