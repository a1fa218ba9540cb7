#include "rtl/RT_StringUtils.h"

#include "platform/rtl/Unicode.h"

#include <cstdint>

namespace velmora {
namespace {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <class TString, class TView>
void SplitAt(TString& text, TView separator, TString& head) {
    const size_t at = separator.empty() ? TString::npos : text.find(separator);
    if (at == TString::npos) {
        head = std::move(text);
        text.clear();
        return;
    }
    head = text.substr(0, at);
    text.erase(0, at + separator.size());
}

// The 4 characters of one group of 1 to 3 bytes, padded with "=".
void EncodeGroup(const uint8_t* bytes, size_t count, char out[4]) {
    const uint32_t bits = (uint32_t(bytes[0]) << 16) | (count > 1 ? uint32_t(bytes[1]) << 8 : 0) |
                          (count > 2 ? uint32_t(bytes[2]) : 0);
    out[0] = Base64Alphabet[(bits >> 18) & 63];
    out[1] = Base64Alphabet[(bits >> 12) & 63];
    out[2] = count > 1 ? Base64Alphabet[(bits >> 6) & 63] : '=';
    out[3] = count > 2 ? Base64Alphabet[bits & 63] : '=';
}

}  // namespace

std::string AddTrailingBackslash(std::string_view Text) {
    std::string result(Text);
    if (!result.empty() && result.back() != PathDelimiter) result += PathDelimiter;
    return result;
}

std::string StripTrailingBackslash(std::string_view Text) {
    if (!Text.empty() && Text.back() == PathDelimiter) Text.remove_suffix(1);
    return std::string(Text);
}

void SplitAtSeparator(std::string& Text, std::string_view Separator, std::string& Head) {
    SplitAt(Text, Separator, Head);
}

void SplitWideAtSeparator(std::u16string& Text, std::u16string_view Separator, std::u16string& Head) {
    SplitAt(Text, Separator, Head);
}

void SkipBlanks(const char*& Cursor) {
    while (*Cursor == ' ') ++Cursor;
}

char NextNonBlank(const char*& Cursor) {
    SkipBlanks(Cursor);
    const char ch = *Cursor;
    // Stepping past the terminator would let the next call read beyond the text.
    if (ch != 0) ++Cursor;
    return ch;
}

TCharSet MakeCharSet(std::string_view Chars) {
    TCharSet set;
    for (char ch : Chars) set.set(uint8_t(ch));
    return set;
}

bool IsCharInSet(char Ch, const TCharSet& Set) { return Set.test(uint8_t(Ch)); }

std::string WideToAnsiThreadCP(std::u16string_view Text) { return rtl::Utf16ToUtf8(Text); }

size_t Base64EncodeBuffer(const void* Source, size_t Count, char* Dest, size_t DestLength) {
    const auto* bytes = static_cast<const uint8_t*>(Source);
    size_t written = 0;
    for (size_t i = 0; i < Count && written < DestLength; i += 3) {
        char group[4];
        EncodeGroup(bytes + i, Count - i < 3 ? Count - i : 3, group);
        for (char ch : group) {
            if (written == DestLength) break;
            Dest[written++] = ch;
        }
    }
    return written;
}

std::string Base64EncodeToString(const void* Source, size_t Count) {
    std::string text((Count + 2) / 3 * 4, '\0');
    text.resize(Base64EncodeBuffer(Source, Count, text.data(), text.size()));
    return text;
}

std::string Base64EncodeString(std::string_view Text) { return Base64EncodeToString(Text.data(), Text.size()); }

}  // namespace velmora
