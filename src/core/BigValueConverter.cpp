#include "core/BigValueConverter.h"

namespace Core
{

std::string BigValueConverter::GetStringAmount(const BigInteger& amount)
{
    const std::string sign = amount.IsNegative() ? "-" : "";
    const std::string text = BigInteger::Abs(amount).ToString();
    const size_t n = text.size();
    const size_t group = static_cast<size_t>(NUM_DIGITS);
    if (n <= group)
    {
        return sign + text;
    }
    const size_t r = n % group;
    std::string head;
    if (r == 0)
    {
        head = text.substr(0, group);
    }
    else
    {
        head = text.substr(0, r) + "." + text.substr(r, group - r);
    }
    return sign + head + Suffix((n - 1) / group - 1);
}

BigInteger BigValueConverter::GetRoundedAmount(const BigInteger& amount, int sigFigs)
{
    const int digits = static_cast<int>(BigInteger::Abs(amount).ToString().size());
    if (sigFigs >= digits)
    {
        return amount;
    }
    if (sigFigs <= 0)
    {
        // No leading digit kept: every power of ten at or above the amount cuts it to zero.
        return BigInteger();
    }
    const BigInteger p = BigInteger::Pow(BigInteger(10), digits - sigFigs);
    return (amount / p) * p;
}

std::string BigValueConverter::Suffix(size_t magnitude)
{
    if (magnitude < s_denominators.size())
    {
        return std::string(1, s_denominators[magnitude]);
    }
    // Letter suffixes: every length runs through all its combinations from all A's to all
    // Z's before the next length starts.
    size_t index = magnitude - s_denominators.size();
    size_t letters = 2;
    size_t combinations = s_alphabet.size() * s_alphabet.size();
    while (index >= combinations)
    {
        index -= combinations;
        ++letters;
        combinations *= s_alphabet.size();
    }
    std::string suffix(letters, 'A');
    for (size_t i = letters; i-- > 0;)
    {
        suffix[i] = s_alphabet[index % s_alphabet.size()];
        index /= s_alphabet.size();
    }
    return suffix;
}

} // namespace Core
