#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Core::Utils
{

// Small text helpers. Texts are UTF-8; "character classes" follow the usual regular-expression
// meaning: a word character is a letter, a digit, a combining mark or a connector such as "_",
// white space is the Unicode space separators and the control spaces. Characters beyond U+FFFF
// count as two non-word characters, as they do for UTF-16 text.
class StringExtensions
{
public:
    // MD5 of the ASCII bytes of the text (UTF-16 units above 127 as "?"), as 32 upper-case hex digits.
    static std::string CalculateMD5Hash(std::string_view input);
    // SHA-256 of the bytes of the text as they stand, as 64 upper-case hex digits.
    static std::string CalculateSHA256Hash(std::string_view input);
    // The text without any character that is neither a word character nor white space, and without "_".
    static std::string RemoveSpecialCharacters(std::string_view text);
    // Every character that is neither a word character nor white space replaced by `replacement`.
    static std::string ReplaceSpecialCharacters(std::string_view text, std::string_view replacement);
    // Whether the text holds a letter from a to z or A to Z.
    static bool ContainsAToZCharacter(std::string_view text);
    // The text with everything but a to z, A to Z and white space removed.
    static std::string RemoveNonAToZ(std::string_view text);
    // Whether the text holds a character beyond U+FFFF (a surrogate pair in UTF-16).
    static bool ContainsSurrogatePair(std::string_view text);
    // "," before every group of three characters from the end, not before the first character
    // and not between a leading minus sign and the digits: 1234567 gives 1,234,567, -1234 gives -1,234.
    static std::string AddCommas(std::string_view text);
    // The number with at least two digits, a 0 in front of one digit: 7 gives 07, -7 gives -07.
    static std::string TwoDigits(int64_t value);
    // Hours and minutes of a duration as "HH:MM" (at least two digits each): 3660000 gives 01:01.
    static std::string MilisecondsToHoursAndMinutesString(int64_t milliseconds);
    // The format with every literal "{0}" replaced by the argument (an argument holding "{0}"
    // is not replaced again); nothing else in the format is read.
    static std::string FormatPlaceholder(std::string_view format, std::string_view argument);
};

} // namespace Core::Utils
