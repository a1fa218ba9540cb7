#include "platform/rtl/Rounding.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

void CheckInt64Range(double value) {
    // 2^63 itself is out of range; -2^63 is the lowest value that fits.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) throw EInvalidOp("Invalid floating point operation");
}

double HalfToEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

double HalfAwayFromZero(double value) {
    const double magnitude = std::fabs(value);
    const double floor = std::floor(magnitude);
    return std::copysign(magnitude - floor >= 0.5 ? floor + 1 : floor, value);
}

// Scales by 10^-digit the way that stays exact for the usual decimal places:
// multiplying by an integral power rather than dividing by an inexact fraction.
template <class TRounder>
double RoundToPower(double value, int digit, TRounder round) {
    digit = std::clamp(digit, -37, 37);
    if (digit == 0) return round(value);
    const double factor = std::pow(10.0, std::abs(digit));
    if (digit < 0) return round(value * factor) / factor;
    return round(value / factor) * factor;
}

}  // namespace

int64_t Round(double value) {
    const double r = HalfToEven(value);
    CheckInt64Range(r);
    return int64_t(r);
}

int64_t Trunc(double value) {
    const double t = std::trunc(value);
    CheckInt64Range(t);
    return int64_t(t);
}

double Int(double value) { return std::trunc(value); }
double Frac(double value) { return value - std::trunc(value); }

double RoundTo(double value, int digit) { return RoundToPower(value, digit, HalfToEven); }

double SimpleRoundTo(double value, int digit) {
    return RoundToPower(value, digit, HalfAwayFromZero);
}
