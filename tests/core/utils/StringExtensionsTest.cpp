/*
 * Checks the string helpers with tables of inputs and expected texts, printing the input when a
 * row fails. The thread running through them is what counts as one character: some helpers work on
 * UTF-16 units, so a character outside the basic plane counts twice, while the SHA-256 hash takes
 * the raw UTF-8 bytes. Inputs outside ASCII are therefore written as byte escapes.
 */
#include "core/utils/StringExtensions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Utils::StringExtensions;

TEST(StringExtensionsTest, Md5TestVectorsInUpperCase)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // Characters above 127 count as "?", one per UTF-16 unit.
        {"\xC3\xA9", "D1457B72C3FB323A2671125AEF3EAB5D"},
        {"\xF0\x9F\x98\x80", "EA03FCB8C47822BCE772CF6C07D0EBBB"},
    };
    for (const auto& [input, expected] : cases)
    {
        EXPECT_EQ(StringExtensions::CalculateMD5Hash(input), expected) << input;
    }
}

TEST(StringExtensionsTest, Sha256TestVectorsOfTheBytesAsTheyStand)
{
    // The last input is hashed as three bytes: one for "h" and two for the accented letter.
    const std::pair<std::string, std::string> cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        // Unlike the MD5 above, characters above 127 are hashed as their UTF-8 bytes.
        {"h\xC3\xA9", "7DFBE0EAB96510B11C9A2671D83019CD52953211294DB5F917FFA0B7CC84F534"},
    };
    for (const auto& [input, expected] : cases)
    {
        EXPECT_EQ(StringExtensions::CalculateSHA256Hash(input), expected) << input;
    }
}

TEST(StringExtensionsTest, AddCommas)
{
    // Groups of three are counted from the right over any characters, not just digits, as
    // "abcdefg" shows. A leading minus is left out of the count; otherwise "-123456" would become
    // "-,123,456".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},          {"1", "1"},           {"12", "12"},          {"123", "123"},
        {"1234", "1,234"}, {"123456", "123,456"}, {"1234567", "1,234,567"}, {"-123", "-123"},
        {"-1234", "-1,234"}, {"-123456", "-123,456"}, {"-", "-"},          {"abcdefg", "a,bcd,efg"},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(StringExtensions::AddCommas(text), expected) << text;
    }
}

TEST(StringExtensionsTest, HoursAndMinutes)
{
    // Parts of a minute are dropped, so 59999 ms is still 00:00. Hours have at least two digits
    // and do not wrap at a day: 360000000 ms is 100 hours, giving 100:59 with the 59 minutes.
    const std::pair<int64_t, std::string> cases[] = {
        {0, "00:00"},       {59999, "00:00"},      {60000, "00:01"},         {3599999, "00:59"},
        {3600000, "01:00"}, {3660000, "01:01"},    {36000000, "10:00"},      {360000000 + 59 * 60000, "100:59"},
    };
    for (const auto& [ms, expected] : cases)
    {
        EXPECT_EQ(StringExtensions::MilisecondsToHoursAndMinutesString(ms), expected) << ms;
    }
}

TEST(StringExtensionsTest, CharacterClasses)
{
    // Letters, digits and spaces stay; the underscore goes, although ReplaceSpecialCharacters
    // below keeps it.
    EXPECT_EQ(StringExtensions::RemoveSpecialCharacters("Hello, World_1! (x)"), "Hello World1 x");
    // Letters of other scripts and the no-break space stay too. The expected literal is split
    // because the "a" after the escape would be read as another hex digit.
    EXPECT_EQ(StringExtensions::RemoveSpecialCharacters("Caf\xC3\xA9-au-lait\xC2\xA0\xE6\x97\xA5"), "Caf\xC3\xA9" "aulait\xC2\xA0\xE6\x97\xA5");
    // Both the emoji and the invalid byte FF disappear.
    EXPECT_EQ(StringExtensions::RemoveSpecialCharacters("a\xF0\x9F\x98\x80" "b\xFF"), "ab");
    EXPECT_EQ(StringExtensions::ReplaceSpecialCharacters("a.b_c d", "-"), "a-b_c d");
    // The emoji is two UTF-16 units, and each one is replaced.
    EXPECT_EQ(StringExtensions::ReplaceSpecialCharacters("x\xF0\x9F\x98\x80", "*"), "x**");
    EXPECT_TRUE(StringExtensions::ContainsAToZCharacter("12a3"));
    EXPECT_TRUE(StringExtensions::ContainsAToZCharacter("Z"));
    EXPECT_FALSE(StringExtensions::ContainsAToZCharacter("123 \xC3\xA9"));
    // Spaces and tabs survive along with the plain letters; the digit, the hyphen and the accented
    // letter do not.
    EXPECT_EQ(StringExtensions::RemoveNonAToZ("ab1 c-\xC3\xA9\td"), "ab c\td");
    EXPECT_TRUE(StringExtensions::ContainsSurrogatePair("a\xF0\x9F\x98\x80"));
    // U+FFFF is the highest code point that still fits one UTF-16 unit, so it must not be reported
    // as a pair.
    EXPECT_FALSE(StringExtensions::ContainsSurrogatePair("\xC3\xA9\xEF\xBF\xBF"));
}

TEST(StringExtensionsTest, FillPlaceholdersReadsOnlyTheFormat)
{
    struct Case
    {
        const char* format;
        std::vector<std::string> arguments;
        const char* expected;
    };
    // The format is filled in one pass. Replacing {0} and then {1} in turn would make the third
    // row "x of x". An index has to be written plainly, so {00} and {01} stay, and doubled braces
    // are no escape: {{0}} becomes {z}. An index too large for a 32-bit int has to stay as text
    // instead of failing.
    const Case cases[] = {
        {"{0} {1}", {"Rare", "Balls"}, "Rare Balls"},
        {"{1} before {0}, {0} again", {"a", "b"}, "b before a, a again"},
        // An argument's own braces are never read as placeholders.
        {"{0} of {1}", {"{1}", "x"}, "{1} of x"},
        {"{0}", {"{0}"}, "{0}"},
        // Placeholders without an argument, and other braces, stay as they are.
        {"{2} {0}", {"z"}, "{2} z"},
        {"{} {x} {-1} {0", {"z"}, "{} {x} {-1} {0"},
        {"{{0}}", {"z"}, "{z}"},
        {"{00} {0 } {01}", {"z", "y"}, "{00} {0 } {01}"},
        {"{99999999999}", {"z"}, "{99999999999}"},
        {"", {"z"}, ""},
    };
    for (const Case& c : cases)
    {
        // Prints the format of the failing row.
        EXPECT_EQ(Core::Utils::StringExtensions::FillPlaceholders(c.format, c.arguments), c.expected) << c.format;
    }
}
