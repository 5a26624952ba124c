// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "fixeddecimal.h"

#include <charconv>
#include <cstdint>
#include <cstring>

// Writing CSV is formatting one value after another, and std::to_chars with a
// precision is most of its time. A double is Mantissa x 2^Exponent, so Value x
// 10^Decimals is an integer product shifted right, exact in 128 bits for the
// values a recording holds; rounding that shift to nearest, ties to even, gives
// the digits to_chars would. Anything else goes to to_chars. docs/recording.md,
// "CSV numbers".

namespace {

constexpr int MantissaBits = 52;
constexpr int ExponentMask = 0x7FF;
constexpr int ExponentBias = 1075; // 1023 + 52: the exponent of the integer mantissa
constexpr int LargestShift = 120;  // 2^120 still leaves room for 53 + 57 bits

constexpr std::uint64_t PowersOfTen[MaxFixedDecimals + 1] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
};

char *WriteDigits(char *Out, std::uint64_t Number, int Width)
{
    char Digits[24];
    int Count = 0;
    do {
        Digits[Count++] = char('0' + Number % 10);
        Number /= 10;
    } while (Number != 0);
    while (Count < Width)
        Digits[Count++] = '0';
    while (Count > 0)
        *Out++ = Digits[--Count];
    return Out;
}

} // namespace

char *FixedDecimal(char *Out, char *End, double Value, int Decimals)
{
    std::uint64_t Bits = 0;
    std::memcpy(&Bits, &Value, sizeof Bits);
    const bool Negative = (Bits >> 63) != 0;
    const int BiasedExponent = int((Bits >> MantissaBits) & ExponentMask);
    std::uint64_t Mantissa = Bits & ((std::uint64_t(1) << MantissaBits) - 1);
    if (BiasedExponent == ExponentMask || Decimals < 0 || Decimals > MaxFixedDecimals)
        return std::to_chars(Out, End, Value, std::chars_format::fixed, Decimals).ptr;
    int Exponent = 1 - ExponentBias; // subnormal
    if (BiasedExponent != 0) {
        Mantissa |= std::uint64_t(1) << MantissaBits;
        Exponent = BiasedExponent - ExponentBias;
    }
    if (Exponent >= 0)
        return std::to_chars(Out, End, Value, std::chars_format::fixed, Decimals).ptr;

    const std::uint64_t Scale = PowersOfTen[Decimals];
    std::uint64_t Rounded = 0;
    const int Shift = -Exponent;
    // Below 2^-67 the value rounds to zero at any precision taken here.
    if (Shift <= LargestShift) {
        const unsigned __int128 Product = static_cast<unsigned __int128>(Mantissa) * Scale;
        const unsigned __int128 Quotient = Product >> Shift;
        const unsigned __int128 Remainder = Product - (Quotient << Shift);
        const unsigned __int128 Half = static_cast<unsigned __int128>(1) << (Shift - 1);
        if ((Quotient >> 64) != 0 || static_cast<std::uint64_t>(Quotient) == UINT64_MAX)
            return std::to_chars(Out, End, Value, std::chars_format::fixed, Decimals).ptr;
        Rounded = static_cast<std::uint64_t>(Quotient);
        if (Remainder > Half || (Remainder == Half && (Rounded & 1) != 0))
            ++Rounded;
    }
    // to_chars keeps the sign of a negative value that rounds to zero.
    if (Negative)
        *Out++ = '-';
    Out = WriteDigits(Out, Rounded / Scale, 1);
    if (Decimals > 0) {
        *Out++ = '.';
        Out = WriteDigits(Out, Rounded % Scale, Decimals);
    }
    return Out;
}
