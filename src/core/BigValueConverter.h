#pragma once

#include <array>
#include <string>

#include "core/BigInteger.h"

namespace Core
{

// Short texts for large amounts: three significant digits and a magnitude suffix, such as
// 1.23K or 45.6M. After K, M, B, T, q and Q the suffixes are letters: AA to ZZ, then AAA to
// ZZZ, and so on with one letter more each time a length runs out.
class BigValueConverter
{
public:
    static constexpr int NUM_DIGITS = 3;
    static constexpr std::array<char, 6> s_denominators = {'K', 'M', 'B', 'T', 'q', 'Q'};
    static constexpr std::array<char, 26> s_alphabet = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                                        'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',
                                                        'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};

    // The leading digits of the amount, cut (not rounded), with the suffix of its magnitude;
    // amounts below 1000 in absolute value come back as their plain decimal text.
    static std::string GetStringAmount(const BigInteger& amount);

    // The amount cut toward zero to its `sigFigs` leading digits; unchanged when it has no
    // more digits than that.
    static BigInteger GetRoundedAmount(const BigInteger& amount, int sigFigs);

private:
    static std::string Suffix(size_t magnitude);
};

} // namespace Core
