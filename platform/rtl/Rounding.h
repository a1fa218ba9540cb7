#pragma once
// The runtime's rounding: Round takes halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
#include <cstdint>

// Half to even. NaN, infinities and values beyond the 64-bit range raise EInvalidOp.
int64_t Round(double value);
// Toward zero, with the same range check.
int64_t Trunc(double value);
double Int(double value);
double Frac(double value);
// Rounds to a power of ten: digit -2 keeps hundredths, 3 rounds to thousands.
// RoundTo takes halves to even; SimpleRoundTo takes them away from zero.
// digit is limited to -37..37.
double RoundTo(double value, int digit);
double SimpleRoundTo(double value, int digit = -2);
