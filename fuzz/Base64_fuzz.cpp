// Base64 and the scrambler on any bytes: decoding never fails or overruns its bound, encoding
// always decodes back, and scrambled texts always unscramble.
#include "fuzz/FuzzTarget.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/RT_StringUtils.h"

#include <cstdlib>
#include <string>

namespace {
void Require(bool invariant) {
    if (!invariant) std::abort();
}
}  // namespace

VELMORA_FUZZ_TARGET(Base64) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string decoded = velmora::Base64DecodeString(bytes);
    Require(decoded.size() <= (bytes.size() + 3) / 4 * 3);
    Require(velmora::Base64DecodeString(velmora::Base64EncodeString(decoded)) == decoded);

    const std::string encoded = velmora::Base64EncodeString(bytes);
    Require(encoded.size() == (bytes.size() + 2) / 3 * 4);
    Require(velmora::Base64DecodeString(encoded) == bytes);

    const int key = int(size % 3);
    std::string back;
    Require(velmora::UnscrambleText(velmora::ScrambleText(bytes, key), key, back) && back == bytes);
    Require(velmora::UnscrambleText(bytes, key, back) && back.size() == decoded.size());
    return 0;
}
