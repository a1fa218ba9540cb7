/*
 * Formats, parses, hashes and creates GUIDs. Both string conversions rest on ParseGuid and differ
 * only in how they report bad text: a false result or an EConvertError.
 */
#include "platform/com/Guid.h"

#include "platform/rtl/Exceptions.h"

#include <cstdio>
#include <random>

size_t velmora::com::GuidHash::operator()(const GUID& g) const noexcept {
    uint64_t h = 1469598103934665603ull;
    // Multiplying after each XOR makes the result depend on the order of the fields.
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(g.Data1);
    mix(g.Data2);
    mix(g.Data3);
    for (auto b : g.Data4) mix(b);
    return size_t(h);
}

std::string GUIDToString(const GUID& g) {
    // The text takes 38 characters and a terminating zero, 39 bytes in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

bool TryStringToGUID(std::string_view text, GUID& out) {
    auto g = velmora::com::ParseGuid(text);
    if (!g) return false;
    // Reached only after a successful parse, so bad text leaves out unchanged.
    out = *g;
    return true;
}

GUID StringToGUID(std::string_view text) {
    GUID g;
    if (!TryStringToGUID(text, g)) throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    return g;
}

GUID CreateGUID() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    uint64_t a = engine(), b = engine();
    GUID g;
    g.Data1 = uint32_t(a >> 32);
    g.Data2 = uint16_t(a >> 16);
    g.Data3 = uint16_t((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) g.Data4[i] = uint8_t(b >> (56 - 8 * i));
    // Sets the top two bits to binary 10, the RFC 4122 variant: 0xFF becomes 0xBF.
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
