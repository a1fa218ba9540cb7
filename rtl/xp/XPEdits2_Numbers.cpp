// The number formats of the edit: the text read and written as an unsigned number of a radix, a
// signed decimal or a decimal with a fixed number of decimals, and converted when the format
// changes.
#include "rtl/xp/XPEdits2.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Number texts always separate decimals with ".", whatever the user's settings say.
TFormatSettings NumberTextSettings() {
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = '.';
    return settings;
}

// The nearest 64-bit integer, ties to even; values beyond the range saturate.
int64_t RoundToInt64(long double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0L) return INT64_MAX;
    if (value <= -9223372036854775808.0L) return INT64_MIN;
    return int64_t(std::nearbyintl(value));
}

}  // namespace

long double TCustomXPEdit::GetNumberValue() {
    const std::string text = GetText();
    const TFormatSettings settings = NumberTextSettings();
    switch (FNumberType) {
        case ntUnsignedInt: {
            const uint64_t base = uint64_t(RadixBase(FNumberRadix));
            uint64_t value = 0;
            for (char c : text) {
                const char upper = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
                const auto* found = static_cast<const char*>(std::memchr(NumberDigits, upper, size_t(base)));
                value = value * base + uint64_t(found ? found - NumberDigits : 0);
            }
            return static_cast<long double>(static_cast<int64_t>(value));
        }
        case ntSignedInt: return static_cast<long double>(StrToInt64Def(text, 0));
        case ntFloat: return static_cast<long double>(StrToFloatDef(text, 0, settings));
        case ntNone: break;
    }
    return 0;
}

void TCustomXPEdit::SetNumberValue(long double value) {
    std::string text;
    switch (FNumberType) {
        case ntUnsignedInt: {
            // A negative value is written as the digits of its two's complement, which read
            // back (wrapping) as the same value.
            uint64_t v = uint64_t(RoundToInt64(value));
            const uint64_t base = uint64_t(RadixBase(FNumberRadix));
            if (v == 0) text = "0";
            while (v != 0) {
                text.insert(text.begin(), NumberDigits[v % base]);
                v /= base;
            }
            break;
        }
        case ntSignedInt: text = std::to_string(RoundToInt64(value)); break;
        case ntFloat:
            text = Format(NumberTextSettings(), "%." + std::to_string(FNumberPrecision) + "f", double(value));
            break;
        case ntNone: return;
    }
    SetText(text);
}

void TCustomXPEdit::ConvertNumberText(const std::function<void()>& change) {
    if (FComponentState.Contains(csLoading) || FComponentState.Contains(csReading)) {
        change();
        return;
    }
    const long double value = GetNumberValue();
    change();
    SetNumberValue(value);
}

void TCustomXPEdit::SetNumberType(TNumberTypeEx value) {
    if (FNumberType == value) return;
    ConvertNumberText([&] {
        FNumberType = value;
        if (value == ntSignedInt || value == ntFloat) FNumberRadix = rdxDecimal;
    });
    NumberFormatChanged();
}

void TCustomXPEdit::SetNumberRadix(TRadix value) {
    if (FNumberRadix == value) return;
    ConvertNumberText([&] {
        FNumberRadix = value;
        if (value != rdxDecimal && FNumberType != ntNone) FNumberType = ntUnsignedInt;
    });
}

void TCustomXPEdit::SetNumberPrecision(TPrecision value) {
    value = std::clamp(value, 0, MaxPrecision);
    if (FNumberPrecision == value) return;
    ConvertNumberText([&] { FNumberPrecision = value; });
}
