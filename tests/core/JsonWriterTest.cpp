/*
 * Pins down the exact text the JSON writer produces: escapes, separators, member order, number
 * formats, refused values and long output. Most tests build a value, encode it through one small
 * helper and compare the whole text, so a single wrong byte fails them; the round-trip and
 * written-back tests run the decoder as well. Number formatting is checked twice, by a table of
 * fixed cases and against std::to_chars over many generated numbers. The generator has a fixed
 * seed, so a failing run can be repeated.
 */
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

// Encodes and unwraps. A refused value fails the running test without ending it and yields a
// placeholder that is no JSON, so the caller's comparison fails too and shows which text was
// wanted.
std::string Write(const JsonValue& value)
{
    std::optional<std::string> text = JSON::JsonEncode(value);
    EXPECT_TRUE(text.has_value());
    return text.value_or("<nothing>");
}

// Wraps the number 1 in depth lists, so Nest(2) is [[1]]. The number itself adds no level, which
// lets Nest(MAX_DEPTH) sit exactly on the limit.
JsonValue Nest(int depth)
{
    JsonValue value = 1;
    for (int i = 0; i < depth; ++i)
    {
        value = JsonValue(JsonList{value});
    }
    return value;
}

} // namespace

TEST(JsonWriterTest, StringEscapesByteForByte)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // Output is pure ASCII. A code point above U+FFFF becomes a surrogate pair: F0 9F 98 80 is
    // U+1F600; less 0x10000 that is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give
    // d83d and de00. A byte that is not valid UTF-8, such as a lone FF or a C3 with nothing after
    // it, becomes ufffd. The slash stays unescaped, while 7f is escaped like the control
    // characters. The zero byte needs a string with an explicit length, as a literal would end
    // there.
    const std::vector<Case> cases = {
        {"plain text ~ 123", R"("plain text ~ 123")"},
        {"\"\\/", R"("\"\\/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string(1, '\0'), R"("\u0000")"},
        {"\xC3\xA9", R"("\u00e9")"},
        {"\xE2\x82\xAC", R"("\u20ac")"},
        {"\xEF\xBF\xBF", R"("\uffff")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
        {"a\xFF" "b", R"("a\ufffdb")"},
        {"\xC3", R"("\ufffd")"},
        {"", R"("")"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Write(c.text), c.expected) << c.expected;
    }
    // A table's one member k holding e-acute and a line feed.
    EXPECT_EQ(Write(JsonTable{{"k", "\xC3\xA9\n"}}), R"({"k":"\u00e9\n"})");
    // Keys are escaped like strings.
    EXPECT_EQ(Write(JsonTable{{"a\"\xC3\xA9", 1}}), R"({"a\"\u00e9":1})");
}

TEST(JsonWriterTest, SeparatorsAndTableOrder)
{
    JsonTable table;
    // b goes in before a to show that members are written in the order of insertion, not sorted. A
    // comma is followed by one space, a colon by none.
    table.Set("b", 1);
    table.Set("a", JsonList{1, "two", JsonTable{}, JsonList{}});
    table.Set("c", JsonTable{{"z", true}, {"y", JsonValue()}, {"x", false}});
    EXPECT_EQ(Write(table), R"({"b":1, "a":[1, "two", {}, []], "c":{"z":true, "y":null, "x":false}})");
    // Replacing a member keeps its place; erasing closes the gap.
    table.Set("b", "again");
    EXPECT_EQ(Write(table), R"({"b":"again", "a":[1, "two", {}, []], "c":{"z":true, "y":null, "x":false}})");
    table.Erase("a");
    EXPECT_EQ(Write(table), R"({"b":"again", "c":{"z":true, "y":null, "x":false}})");
    EXPECT_EQ(Write(JsonValue()), "null");
    EXPECT_EQ(Write(true), "true");
    EXPECT_EQ(Write(JsonList{}), "[]");
    EXPECT_EQ(Write(JsonTable{}), "{}");
}

TEST(JsonWriterTest, CompactFormHasNoWhiteSpaceBetweenTokens)
{
    JsonTable table;
    // The space inside "a b" has to survive, since it belongs to a string and not to a separator.
    table.Set("m_list", JsonList{JsonTable{{"catagory", "balls"}, {"itemID", "a b"}}, JsonList{}, 1.5, JsonValue()});
    table.Set("k", JsonTable{{"z", true}, {"y", "\xC3\xA9"}});
    EXPECT_EQ(JSON::JsonEncodeCompact(table).value_or("<nothing>"),
              R"({"m_list":[{"catagory":"balls","itemID":"a b"},[],1.5,null],"k":{"z":true,"y":"\u00e9"}})");
    EXPECT_EQ(JSON::JsonEncodeCompact(JsonTable{}).value_or("<nothing>"), "{}");
    // The compact form refuses the same kind of number as the spaced one.
    EXPECT_FALSE(JSON::JsonEncodeCompact(JsonList{std::nan("")}).has_value());
}

TEST(JsonWriterTest, SameTablesBuiltTheSameWayGiveTheSameText)
{
    auto build = [] {
        JsonTable args;
        for (int i = 0; i < 40; ++i)
        {
            // 7 and 40 have no common factor, so the 40 keys are all different but come in a
            // scattered order: i = 0, 1, 2 gives key0, key7, key14.
            args.Set("key" + std::to_string((i * 7) % 40), i);
        }
        args.Set("category_id", "spiral");
        return JsonValue(args);
    };
    const std::string first = Write(build());
    EXPECT_EQ(Write(build()), first);
    // The 23 characters reach just into the third key, enough to show insertion order.
    EXPECT_EQ(first.substr(0, 23), R"({"key0":0, "key7":1, "k)");
}

TEST(JsonWriterTest, Numbers)
{
    struct Case
    {
        JsonValue value;
        const char* expected;
    };
    // Integers are written digit for digit at any length. Floating-point numbers get at most 15
    // significant digits and switch to an exponent from 1e15 upwards and below 0.0001, with a sign
    // and at least two exponent digits. Floats are widened to double first, hence
    // 0.100000001490116 for 0.1f. The widened number also decides the form: 1e15f is really
    // 999999986991104, which is under 1e15 and stays plain. Negative zero loses its sign.
    const std::vector<Case> cases = {
        {5, "5"},
        {-3, "-3"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
        {int64_t{1700000000123LL}, "1700000000123"},
        {int64_t{999999999999999LL}, "999999999999999"},
        {int64_t{1000000000000000LL}, "1000000000000000"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {0.5, "0.5"},
        {10.0, "10"},
        {-2.0, "-2"},
        {1700000000123.0, "1700000000123"},
        {1e15, "1E+15"},
        {1.5e20, "1.5E+20"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {999999999999999.0, "999999999999999"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1.25e-7, "-1.25E-07"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.1f, "0.100000001490116"},
        {2.5f, "2.5"},
        {1e15f, "999999986991104"},
        {0x1p50f, "1.12589990684262E+15"},
        {0.0, "0"},
        {-0.0, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Write(c.value), c.expected) << c.expected;
    }
}

TEST(JsonWriterTest, ValuesWithoutJsonFormGiveNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // One number without a JSON form makes the whole encode fail, however deep it sits: in the
    // nested case the NaN is three containers down. No partial text is returned.
    const std::vector<JsonValue> unwritable = {
        nan,
        infinity,
        -infinity,
        std::numeric_limits<float>::infinity(),
        JsonList{1, "a", JsonTable{{"deep", JsonList{nan}}}},
        JsonTable{{"ok", 1}, {"bad", -infinity}},
        Nest(JSON::MAX_DEPTH + 1),
    };
    for (const JsonValue& value : unwritable)
    {
        EXPECT_FALSE(JSON::JsonEncode(value).has_value());
    }
    // Exactly MAX_DEPTH levels must still be written; together with the refused case one level
    // deeper this fixes the limit from both sides.
    EXPECT_TRUE(JSON::JsonEncode(Nest(JSON::MAX_DEPTH)).has_value());
}

TEST(JsonWriterTest, RoundTripOfEveryValueKind)
{
    // Each value, what it reads back as after writing.
    struct Case
    {
        JsonValue value;
        // Equality includes the kind, so this also states which kind the decoder picks.
        JsonValue readBack;
    };
    std::string allCharacters;
    // All 128 ASCII codes, the zero byte included, used below both as a value and as a key.
    for (int c = 0; c < 128; ++c)
    {
        allCharacters.push_back(static_cast<char>(c));
    }
    // Adds sequences of two, three and four bytes, ending with U+10FFFF, the highest code point.
    // EF BF BD is the replacement character in valid form and must come back as itself.
    allCharacters += "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    // The text does not record a kind, so it can change on the way. Plain digits come back as an
    // Int where they fit, so int64_t 42 and 2.0f both return as Ints, but the smallest int32_t
    // returns as a Long. A fraction or exponent gives a Float here: the double 1e15 is written as
    // 1E+15 and returns as 1e15f, whereas the float 1e15f is written in plain digits and returns
    // as a Long.
    const std::vector<Case> cases = {
        {JsonValue(), JsonValue()},
        {true, true},
        {false, false},
        {0, 0},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<int32_t>::min(), int64_t{std::numeric_limits<int32_t>::min()}},
        {int64_t{42}, 42},
        {int64_t{-2147483647}, -2147483647},
        {int64_t{2147483648LL}, int64_t{2147483648LL}},
        {int64_t{1000000000000000LL}, int64_t{1000000000000000LL}},
        {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()},
        {2.5f, 2.5f},
        {0.1f, 0.1f},
        {-1e-30f, -1e-30f},
        {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()},
        {1e15f, int64_t{999999986991104LL}},
        {0x1p50f, 0x1p50f},
        {1e15, 1e15f},
        {2.0f, 2},
        {0.25, 0.25f},
        {std::string(), std::string()},
        {allCharacters, allCharacters},
        {JsonList{}, JsonList{}},
        {JsonTable{}, JsonTable{}},
        {JsonList{1, "x", JsonList{JsonValue(), true}, JsonTable{{"k", 1.5f}}},
         JsonList{1, "x", JsonList{JsonValue(), true}, JsonTable{{"k", 1.5f}}}},
        {JsonTable{{"object_id", "abc"}, {"updated_on", int64_t{1700000000123LL}}, {allCharacters, JsonList{-7}}},
         JsonTable{{"object_id", "abc"}, {"updated_on", int64_t{1700000000123LL}}, {allCharacters, JsonList{-7}}}},
    };
    for (const Case& c : cases)
    {
        const std::string text = Write(c.value);
        bool success = false;
        JsonValue back = JSON::JsonDecode(text, success);
        // Stops at the first text that does not parse, as comparing its result would tell nothing.
        ASSERT_TRUE(success) << text;
        EXPECT_EQ(back, c.readBack) << text;
    }
}

// The writer's own conversion of numbers against the standard library's general format with 15
// significant digits, over every magnitude, ties included, and floats widened as the writer
// widens them.
TEST(JsonWriterTest, NumbersMatchTheGeneralFormatWith15Digits)
{
    auto expected = [](double number)
    {
        // True for -0.0 as well, which to_chars would print with its sign while the writer drops
        // it.
        if (number == 0.0)
        {
            return std::string("0");
        }
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number, std::chars_format::general, 15);
        // to_chars adds no terminating zero, so the end of the text is taken from result.ptr.
        std::string text(buffer, result.ptr);
        // Only the exponent can contain an e here, because infinities and NaNs are kept out of the
        // list.
        std::replace(text.begin(), text.end(), 'e', 'E');
        return text;
    };
    // Numbers where rounding decides the text. 100000000000000.5 lies halfway between two 15-digit
    // numbers and goes down to the even 100000000000000, while 100000000000001.5 goes up to
    // 100000000000002. 999999999999999.5 rounds to 1E+15, so the choice between plain and exponent
    // form has to follow the rounding, not precede it.
    std::vector<double> numbers = {0.5,
                                   100000000000000.5, // a tie at the 16th digit: to even
                                   100000000000001.5,
                                   999999999999999.5, // rounds up into the next decade
                                   99999999999999.95,
                                   9.9999999999999995e-5,
                                   0.0001,
                                   1e-5,
                                   1e15,
                                   1e-18,
                                   1e-19,
                                   123456789012345.5,
                                   std::numeric_limits<double>::min()};
    std::mt19937_64 random(7);
    // Draws the exponent evenly, not the number, so each decade from 1e-24 to 1e24 gets a similar
    // share; even draws of the number would nearly all land in the top decades.
    std::uniform_real_distribution<double> exponent(-24.0, 24.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double number = std::pow(10.0, exponent(random));
        numbers.push_back(number);
        numbers.push_back(static_cast<double>(static_cast<float>(number)));
        numbers.push_back(static_cast<double>(i) + 0.5);
        // This and the line before are exact in binary and need at most 13 digits, so the text
        // must be exact, without trailing zeros.
        numbers.push_back((static_cast<double>(i) + 0.5) / 1024.0);
    }
    for (int i = 0; i < 20000; ++i)
    {
        // Arbitrary bit patterns reach far beyond the decades above, towards both ends of the
        // double range.
        const uint64_t bits = random();
        double number = 0.0;
        // Copies the bits as they are; a cast would convert the integer's value instead.
        std::memcpy(&number, &bits, sizeof(number));
        // Patterns that form an infinity or a NaN are left out, since the writer gives no text for
        // them.
        if (std::isfinite(number))
        {
            numbers.push_back(number);
        }
    }
    int mismatches = 0;
    for (double number : numbers)
    {
        for (double signedNumber : {number, -number})
        {
            const std::string want = expected(signedNumber);
            const std::string got = Write(JsonValue(signedNumber));
            // The count goes up for every mismatch, but only the first ten are printed; the check
            // at the end still shows the full number.
            if (got != want && ++mismatches <= 10)
            {
                ADD_FAILURE() << "got " << got << ", want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Long texts go out in several pieces, escapes fall at every place of a run of plain bytes, and
// a single string can be larger than a piece.
TEST(JsonWriterTest, LongTextsAndEscapesAtEveryOffset)
{
    // Expected forms for the four special characters tried below; anything else stands for itself.
    auto escaped = [](char c) -> std::string
    {
        switch (c)
        {
        case '"':
            return "\\\"";
        case '\n':
            return "\\n";
        case '\x01':
            return "\\u0001";
        case '\x7f':
            return "\\u007f";
        default:
            return std::string(1, c);
        }
    };
    for (char special : {'"', '\n', '\x01', '\x7f'})
    {
        for (size_t length = 1; length <= 40; ++length)
        {
            // Puts the special character at every position of every length up to 40, which is 820
            // texts per character. A writer that scans plain bytes in blocks of 8, 16 or 32 thus
            // meets it at each place in a block and in the leftover tail.
            for (size_t at = 0; at < length; ++at)
            {
                std::string text(length, 'x');
                text[at] = special;
                const std::string want = "\"" + text.substr(0, at) + escaped(special) + text.substr(at + 1) + "\"";
                // Prints the character as a number, since two of the four are unprintable
                // controls.
                ASSERT_EQ(Write(JsonValue(text)), want) << int(special) << " " << length << " " << at;
            }
        }
        // Multi-byte text right after a run of sixteen and more plain bytes.
        EXPECT_EQ(Write(JsonValue(std::string(17, 'y') + "\xC3\xA9" + special)),
                  "\"" + std::string(17, 'y') + "\\u00e9" + escaped(special) + "\"");
    }

    JsonList many;
    std::string expected = "[";
    for (int i = 0; i < 20000; ++i)
    {
        const std::string item = "item " + std::to_string(i) + " \"quoted\"";
        many.emplace_back(item);
        // Built by hand, with the separator before each item except the first.
        expected += (i > 0 ? ", " : "") + std::string("\"item ") + std::to_string(i) + " \\\"quoted\\\"\"";
    }
    // One string far longer than all the short items, with nothing in it to escape.
    const std::string huge(300000, 'z');
    many.emplace_back(huge);
    expected += ", \"" + huge + "\"]";
    EXPECT_EQ(Write(JsonValue(many)), expected);
}

// A parsed document written back whole is sized from its text; its output may be shorter or
// far longer than that text, and a part of it is written on its own.
TEST(JsonWriterTest, ParsedDocumentsWrittenBack)
{
    // 3000 two-byte letters: 6000 bytes to read, but 18000 to write, as each turns into a
    // six-character escape.
    const std::string accents = [] {
        std::string text;
        for (int i = 0; i < 3000; ++i)
        {
            text += "\xC3\xA9";
        }
        return text;
    }();
    std::string escapedAccents;
    for (int i = 0; i < 3000; ++i)
    {
        escapedAccents += "\\u00e9";
    }
    std::string wide = "{";
    std::string wideOut = "{";
    for (int i = 0; i < 200; ++i)
    {
        // Loose white space goes in and must not come out: "k0" :  [ 0 , -1.5 ] is written as
        // "k0":[0, -1.5].
        wide += std::string(i > 0 ? " ,\n\t " : "") + "\"k" + std::to_string(i) + "\" :  [ " + std::to_string(i) + " , -1.5 ]";
        wideOut += std::string(i > 0 ? ", " : "") + "\"k" + std::to_string(i) + "\":[" + std::to_string(i) + ", -1.5]";
    }
    wide += "}";
    wideOut += "}";
    struct Case
    {
        std::string text;
        std::string written;
    };
    const std::vector<Case> cases = {
        // Three times its text, most of it inside one string, and escapes at the very end.
        {"[\"" + accents + "\"]", "[\"" + escapedAccents + "\"]"},
        {"{\"" + accents + "\":\"" + accents + "\\n\\u0001\"}", "{\"" + escapedAccents + "\":\"" + escapedAccents + "\\n\\u0001\"}"},
        {"\"" + accents + "\"", "\"" + escapedAccents + "\""},
        // Far shorter than its text.
        {wide, wideOut},
        // Ending in the widest numbers, as long as their text.
        {"[-9223372036854775808]", "[-9223372036854775808]"},
        {"[1, -2147483648, 9223372036854775807]", "[1, -2147483648, 9223372036854775807]"},
        {"{\"f\":-1.17549435082229E-38}", "{\"f\":-1.17549435082229E-38}"},
        {"[-3.40282346638529E+38]", "[-3.40282346638529E+38]"},
        {"[\"\"]", "[\"\"]"},
        {"{}", "{}"},
    };
    for (const Case& c : cases)
    {
        bool success = false;
        const JsonValue document = JSON::JsonDecode(c.text, success);
        ASSERT_TRUE(success) << c.text.substr(0, 80);
        EXPECT_EQ(Write(document), c.written) << c.text.substr(0, 80);
        // The compact form drops only the spaces after the separators.
        std::string compact = c.written;
        for (size_t at = compact.find(", "); at != std::string::npos; at = compact.find(", ", at + 1))
        {
            // Removes the space after each comma. This holds only while no case has a comma
            // followed by a space inside a string, so new cases must avoid that.
            compact.erase(at + 1, 1);
        }
        EXPECT_EQ(JSON::JsonEncodeCompact(document).value_or("<nothing>"), compact) << c.text.substr(0, 80);
    }

    // A small part of a large document is written at its own size.
    std::string large = "{\"small\":[1, \"x\"], \"big\":[";
    // Uses the writer's own spacing, so the whole document written back at the end can be compared
    // with this very text.
    for (int i = 0; i < 50000; ++i)
    {
        large += std::to_string(i) + ", ";
    }
    large += "0]}";
    const JsonValue document = JSON::JsonDecode(large);
    const std::optional<std::string> part = JSON::JsonEncode(document["small"]);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(*part, "[1, \"x\"]");
    // The document's text is over 338000 bytes and the part only 8. A buffer sized from the whole
    // would fail here.
    EXPECT_LT(part->capacity(), 4096u);
    // The same part, copied out and changed, is no longer the document.
    JsonValue changed = document;
    changed.MutableTable().Set("small", 2);
    // The replaced member keeps its first place, and the big list follows unchanged.
    EXPECT_EQ(Write(changed).substr(0, 20), "{\"small\":2, \"big\":[0");
    EXPECT_EQ(Write(document), large);
}
