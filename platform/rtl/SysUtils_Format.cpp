// Format: the runtime's printf with its own directives and argument checks.
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Unicode.h"

#include <algorithm>

namespace {

// Expands a format string against an argument list. FormatArgs builds a TFormatter for one call;
// its Run copies plain text and hands over to Directive at a percent sign. Directive reads index,
// alignment, width and precision, takes the value through NextArg, lets Convert check its kind and
// make the text, then pads it. Run and its helpers share the text position i by reference and the
// argument position FNext, so the order in which they read matters. Errors leave as EConvertError
// and no partial text is returned.
[[noreturn]] void RaiseInvalidFormat(std::string_view format) {
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// Raised by NextArg alone, when a value, a "*" or an explicit index reaches past the argument
// count.
[[noreturn]] void RaiseArgumentMissing(std::string_view format) {
    throw EConvertError("No argument for format '" + std::string(format) + "'");
}

size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The first `count` code points of s.
std::string_view LeadingCodePoints(std::string_view s, size_t count) {
    size_t i = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the start of the first character too many, not after the last lead byte, so
            // the final character keeps its continuation bytes.
            if (count == 0) break;
            --count;
        }
        ++i;
    }
    return s.substr(0, i);
}

// Keeps views and references to the caller's data, which must live until Run returns. FNext is not
// reset, so an object serves for one run.
class TFormatter {
public:
    TFormatter(std::string_view format, const TFormatArg* args, size_t count, const TFormatSettings& fs)
        : FFormat(format), FArgs(args), FCount(count), FSettings(fs) {}

    std::string Run() {
        std::string out;
        size_t i = 0;
        while (i < FFormat.size()) {
            const size_t percent = FFormat.find('%', i);
            if (percent == std::string_view::npos) {
                out.append(FFormat.substr(i));
                break;
            }
            out.append(FFormat.substr(i, percent - i));
            i = percent + 1;
            // Tested before Directive, which would take the second '%' as an unknown type.
            if (i < FFormat.size() && FFormat[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            out += Directive(i);
        }
        return out;
    }

private:
    std::string_view FFormat;
    const TFormatArg* FArgs;
    size_t FCount;
    const TFormatSettings& FSettings;
    // An explicit index moves this position for what follows too: "%1:s %0:s %s" uses arguments 1,
    // 0 and 1.
    size_t FNext = 0;

    const TFormatArg& NextArg() {
        // Compares with the count passed in, since Format puts one extra element at the end of its
        // list that is not an argument.
        if (FNext >= FCount) RaiseArgumentMissing(FFormat);
        return FArgs[FNext++];
    }

    // A number in the directive, "*" for one taken from the arguments, or -1 when absent.
    int Number(size_t& i) {
        if (i < FFormat.size() && FFormat[i] == '*') {
            ++i;
            const TFormatArg& a = NextArg();
            if (a.Kind() != TFormatArg::fkInt) RaiseInvalidFormat(FFormat);
            // A negative argument becomes 0; it does not switch to left alignment.
            return int(std::clamp<int64_t>(a.Int(), 0, 1 << 20));
        }
        if (i >= FFormat.size() || FFormat[i] < '0' || FFormat[i] > '9') return -1;
        int64_t n = 0;
        while (i < FFormat.size() && FFormat[i] >= '0' && FFormat[i] <= '9') {
            // Capped at 1048576 at every digit, so a long run of digits cannot overflow or ask for
            // huge padding.
            n = std::min<int64_t>(n * 10 + (FFormat[i] - '0'), 1 << 20);
            ++i;
        }
        return int(n);
    }

    std::string Directive(size_t& i) {
        // Whether this number is an index or a width shows only at the next character: a colon
        // makes it the index and clears the width.
        int width = Number(i);
        if (i < FFormat.size() && FFormat[i] == ':') {
            ++i;
            FNext = size_t(std::max(width, 0));
            width = -1;
        }
        bool left = false;
        if (i < FFormat.size() && FFormat[i] == '-') {
            left = true;
            ++i;
        }
        // Reached without a width after an index or a minus, as in "%0:8d" or "%-8s".
        if (width < 0) width = Number(i);
        int precision = -1;
        if (i < FFormat.size() && FFormat[i] == '.') {
            ++i;
            // A point without a number means precision 0, unlike no point at all, which leaves -1
            // for the default.
            precision = std::max(Number(i), 0);
        }
        if (i >= FFormat.size()) RaiseInvalidFormat(FFormat);
        // Setting this bit turns ASCII capitals into small letters, so "%D" works as "%d".
        const char type = char(FFormat[i++] | 0x20);
        // The value is taken after the stars, so "%*.*f" uses width, precision and number in that
        // order.
        std::string text = Convert(type, precision, NextArg());
        const size_t length = CodePointCount(text);
        if (width > 0 && length < size_t(width)) {
            const std::string pad(size_t(width) - length, ' ');
            text = left ? text + pad : pad + text;
        }
        return text;
    }

    // Sign, then the digits zero-padded to `precision`.
    static std::string PadDigits(std::string digits, int precision) {
        // The sign is set aside so that zeros go between it and the digits: "-5" at precision 3 is
        // "-005".
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.erase(0, 1);
        if (int(digits.size()) < precision) digits.insert(0, size_t(precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    }

    static uint64_t Unsigned(const TFormatArg& a) {
        if (a.Kind() == TFormatArg::fkUInt) return a.UInt();
        // Narrowing to 32 bits first keeps the width of the argument: an int of -1 gives
        // 4294967295, not the 64-bit maximum.
        return a.Bits() == 32 ? uint64_t(uint32_t(a.Int())) : uint64_t(a.Int());
    }

    std::string Convert(char type, int precision, const TFormatArg& a) {
        const bool integer = a.Kind() == TFormatArg::fkInt || a.Kind() == TFormatArg::fkUInt;
        switch (type) {
            case 'd':
                if (!integer) RaiseInvalidFormat(FFormat);
                // An unsigned argument keeps its own conversion, so values above the signed
                // maximum do not turn negative.
                return PadDigits(a.Kind() == TFormatArg::fkInt ? IntToStr(a.Int()) : UIntToStr(a.UInt()), precision);
            case 'u':
                if (!integer) RaiseInvalidFormat(FFormat);
                return PadDigits(UIntToStr(Unsigned(a)), precision);
            case 'x':
                if (!integer) RaiseInvalidFormat(FFormat);
                return IntToHex(Unsigned(a), std::max(precision, 0));
            case 'e':
            case 'f':
            case 'g':
            case 'n':
            case 'm': {
                if (a.Kind() != TFormatArg::fkFloat) RaiseInvalidFormat(FFormat);
                return FloatDirective(type, precision, a.Float());
            }
            case 's': {
                if (a.Kind() != TFormatArg::fkString) RaiseInvalidFormat(FFormat);
                // Here precision is a maximum length in characters, not a minimum as for integers.
                if (precision >= 0) return std::string(LeadingCodePoints(a.Text(), size_t(precision)));
                return a.Text();
            }
            case 'p':
                if (a.Kind() != TFormatArg::fkPointer) RaiseInvalidFormat(FFormat);
                return IntToHex(a.UInt(), 16);
            default:
                RaiseInvalidFormat(FFormat);
        }
    }

    std::string FloatDirective(char type, int precision, double v) {
        switch (type) {
            // Precision means significant digits for e and g, so "%.3e" of 1234.5 is "1.23E+003".
            // For the other types it means decimals, with 18 significant digits.
            case 'e': return FloatToStrF(v, ffExponent, precision < 0 ? 15 : std::min(precision, 18), 3, FSettings);
            case 'f': return FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : precision, FSettings);
            case 'g': return FloatToStrF(v, ffGeneral, precision < 0 ? 15 : std::min(precision, 18), 3, FSettings);
            case 'n': return FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : precision, FSettings);
            default:
                return FloatToStrF(v, ffCurrency, 18, precision < 0 ? FSettings.CurrencyDecimals : precision, FSettings);
        }
    }
};

}  // namespace

std::string FormatArgs(std::string_view format, const TFormatArg* args, size_t count, const TFormatSettings& settings) {
    return TFormatter(format, args, count, settings).Run();
}
