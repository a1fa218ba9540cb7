/*
 * Allocates length-prefixed UTF-16 blocks and wraps each in an owner that frees it. A BSTR points
 * at the characters, so both the length and the start of the block are found four bytes before it.
 * Copying goes through AllocView, which represents empty text as null. Adopt and Put bring a block
 * under ownership, Detach gives it up, and the destructor frees what is left.
 */
#include "platform/com/WideString.h"

#include "platform/rtl/Unicode.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Layout: a 4-byte byte count, then the characters, then a terminating zero.
BSTR SysAllocStringLen(const WideChar* text, UINT length) {
    // For "abc" this is 4 + (3 + 1) * 2 = 12 bytes, while the stored count is 6: the terminator is
    // left out.
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(WideChar)));
    if (!block) throw std::bad_alloc();
    uint32_t bytes = length * sizeof(WideChar);
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<WideChar*>(block + sizeof(uint32_t));
    if (text && length) std::memcpy(chars, text, size_t(length) * sizeof(WideChar));
    else if (length) std::memset(chars, 0, size_t(length) * sizeof(WideChar));
    chars[length] = 0;
    return chars;
}

// Stops at the first zero; an empty text still gets a block, while null stays null.
BSTR SysAllocString(const WideChar* text) {
    if (!text) return nullptr;
    UINT n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR text) {
    if (!text) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes / sizeof(WideChar);
}

namespace {
BSTR AllocView(std::u16string_view v) { return v.empty() ? nullptr : SysAllocStringLen(v.data(), UINT(v.size())); }
}  // namespace

WideString::WideString(const WideChar* text) : FData(text && *text ? SysAllocString(text) : nullptr) {}
WideString::WideString(std::u16string_view text) : FData(AllocView(text)) {}
WideString::WideString(const char* utf8) : WideString(std::string(utf8 ? utf8 : "")) {}
WideString::WideString(const std::string& utf8) : FData(AllocView(velmora::rtl::Utf8ToUtf16(utf8))) {}
WideString::WideString(const WideString& other) : FData(AllocView(other.View())) {}
WideString::WideString(WideString&& other) noexcept : FData(std::exchange(other.FData, nullptr)) {}
WideString::~WideString() { SysFreeString(FData); }

WideString& WideString::operator=(const WideString& other) {
    if (this != &other) {
        // Copied before the old text is freed: if the allocation throws, this string keeps its
        // value.
        BSTR copy = AllocView(other.View());
        SysFreeString(FData);
        FData = copy;
    }
    return *this;
}

WideString& WideString::operator=(WideString&& other) noexcept {
    // Without this test a self-move would free the block and then keep pointing at it.
    if (this != &other) {
        SysFreeString(FData);
        FData = std::exchange(other.FData, nullptr);
    }
    return *this;
}

// The stored length decides, not a terminator, so embedded zeros survive the copy.
WideString WideString::FromBSTR(BSTR text) { return WideString(std::u16string_view(text ? text : u"", SysStringLen(text))); }

WideString WideString::Adopt(BSTR text) {
    WideString s;
    s.FData = text;
    return s;
}

BSTR WideString::Copy() const { return AllocView(View()); }
BSTR WideString::Detach() { return std::exchange(FData, nullptr); }

BSTR* WideString::Put() {
    SysFreeString(FData);
    FData = nullptr;
    return &FData;
}

std::string WideString::ToUtf8() const { return velmora::rtl::Utf16ToUtf8(View()); }

WideString& WideString::operator+=(const WideString& other) {
    if (other.IsEmpty()) return *this;
    // Built apart from both operands, so s += s reads its text before the old block goes.
    std::u16string joined(View());
    joined += other.View();
    *this = WideString(std::u16string_view(joined));
    return *this;
}
