#pragma once
// System wide strings: length-prefixed UTF-16 from the one shared allocator.
// A null BSTR is the empty string.
#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>

using BSTR = WideChar*;

BSTR SysAllocString(const WideChar* text);
BSTR SysAllocStringLen(const WideChar* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

class WideString {
public:
    WideString() = default;
    WideString(const WideChar* text);
    WideString(std::u16string_view text);
    // 8-bit text inside the module is UTF-8.
    WideString(const char* utf8);
    WideString(const std::string& utf8);
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    ~WideString();
    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;

    // Copies a BSTR handed in by a caller (the callee copies what it is given).
    static WideString FromBSTR(BSTR text);
    // Takes ownership of a BSTR handed out by a getter.
    static WideString Adopt(BSTR text);

    BSTR c_bstr() const { return FData; }
    // A new copy for an out-parameter; the receiver frees it.
    BSTR Copy() const;
    BSTR Detach();
    // Frees the current text and hands out the slot for an out-parameter.
    BSTR* Put();

    UINT Length() const { return SysStringLen(FData); }
    bool IsEmpty() const { return Length() == 0; }
    std::u16string_view View() const { return {FData ? FData : u"", Length()}; }
    std::string ToUtf8() const;

    WideString& operator+=(const WideString& other);
    friend WideString operator+(WideString a, const WideString& b) { return a += b; }
    friend bool operator==(const WideString& a, const WideString& b) { return a.View() == b.View(); }

private:
    BSTR FData = nullptr;
};
