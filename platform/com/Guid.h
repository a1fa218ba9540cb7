#pragma once
// GUIDs: the identifiers of interfaces and of every portal record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    std::array<uint8_t, 8> Data4{};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

using TGUID = GUID;
using IID = GUID;

inline constexpr GUID GUID_NULL{};

namespace velmora::com {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; nullopt for anything else.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[37] != '}') return std::nullopt;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return std::nullopt;
    auto hex = [&](size_t from, size_t count, uint64_t& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            int d = HexDigit(text[i]);
            if (d < 0) return false;
            out = out * 16 + uint64_t(d);
        }
        return true;
    };
    GUID g;
    uint64_t v = 0;
    if (!hex(1, 8, v)) return std::nullopt;
    g.Data1 = uint32_t(v);
    if (!hex(10, 4, v)) return std::nullopt;
    g.Data2 = uint16_t(v);
    if (!hex(15, 4, v)) return std::nullopt;
    g.Data3 = uint16_t(v);
    const size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        if (!hex(pos[i], 2, v)) return std::nullopt;
        g.Data4[i] = uint8_t(v);
    }
    return g;
}

// For identifiers written in the source: a malformed literal fails to compile.
consteval GUID MakeGuid(std::string_view text) {
    auto g = ParseGuid(text);
    if (!g) throw "malformed GUID literal";
    return *g;
}

struct GuidHash {
    size_t operator()(const GUID& g) const noexcept;
};
}  // namespace velmora::com

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GUIDToString(const GUID& g);
// Raises EConvertError naming the text when it is not a GUID in braces.
GUID StringToGUID(std::string_view text);
bool TryStringToGUID(std::string_view text, GUID& out);
// A new random (version 4) GUID.
GUID CreateGUID();
bool IsEqualGUID(const GUID& a, const GUID& b);
