// Any text parsed as comma text, written back and parsed again gives the same items, with
// blanks as separators and with the strict delimiter alike.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/StringList.h"

#include <cstdlib>
#include <string_view>

namespace {

void CheckRoundTrip(std::string_view text, bool strict) {
    TStringList first, second;
    first.SetStrictDelimiter(strict);
    second.SetStrictDelimiter(strict);
    first.SetCommaText(text);
    second.SetCommaText(first.CommaText());
    if (!first.Equals(second)) std::abort();
}

}  // namespace

VELMORA_FUZZ_TARGET(CommaText) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(text, false);
    CheckRoundTrip(text, true);
    return 0;
}
