/*
 * Fills a score label's format by copying it piece by piece into a new string, with the number's
 * digits wherever the placeholder stood.
 */
#include "game/ScoreText.h"

std::string ScoreText::FillNumber(const std::string& format, long long number)
{
    static const std::string PLACEHOLDER = "{0}";
    const std::string digits = std::to_string(number);
    std::string result;
    result.reserve(format.size() + digits.size());
    size_t from = 0;
    while (true)
    {
        size_t at = format.find(PLACEHOLDER, from);
        if (at == std::string::npos)
        {
            result.append(format, from, std::string::npos);
            return result;
        }
        result.append(format, from, at - from);
        result += digits;
        // Resuming past the placeholder keeps the search moving: "{0}/{0}" with 7 becomes "7/7".
        from = at + PLACEHOLDER.size();
    }
}
