// Number and date texts from outside: every reader answers or raises EConvertError,
// and what a writer produces reads back.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <string>

VELMORA_FUZZ_TARGET(NumberText) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    int64_t i64;
    if (TryStrToInt64(text, i64) && StrToInt64(IntToStr(i64)) != i64) std::abort();
    int32_t i32;
    if (TryStrToInt(text, i32) && StrToInt(IntToStr(i32)) != i32) std::abort();

    double d;
    if (TryStrToFloat(text, d) && std::isfinite(d)) {
        const std::string general = FloatToStr(d);
        if (FloatToStr(StrToFloat(general)) != general) std::abort();
        FormatFloat("#,##0.00;(0.00);zero", d);
        FloatToStrF(d, ffExponent, 18, 4);
        FloatToStrF(d, ffNumber, 18, 18);
    }

    TDateTime dt;
    if (TryStrToDateTime(text, dt)) FormatDateTime("c", dt);

    // The text as a pattern for each writer.
    try {
        FormatFloat(text, 1234.5678);
        FormatFloat(text, -0.0049);
        FormatDateTime(text, 46090.587);
        Format(text, 1, "s", 2.5);
    } catch (const EConvertError&) {
    }
    return 0;
}
