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
    // The text with every literal "{0}" replaced by the value; everything else, other braces
    // and "%" included, is copied as it stands, and the value is never read as a pattern.
    static std::string FillPlaceholder(std::string_view text, std::string_view value);
    // The text escaped as a form value: ASCII letters, digits and "-", "_", "." stay, a space
    // becomes "+", every other byte of its UTF-8 "%" and two upper-case hex digits.
    static std::string EscapeFormValue(std::string_view text);
};

} // namespace Core::Utils
