#include "core/JSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

std::string Write(const JsonValue& value)
{
    std::optional<std::string> text = JSON::JsonEncode(value);
    EXPECT_TRUE(text.has_value());
    return text.value_or("<nothing>");
}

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
    table.Set("m_list", JsonList{JsonTable{{"catagory", "balls"}, {"itemID", "a b"}}, JsonList{}, 1.5, JsonValue()});
    table.Set("k", JsonTable{{"z", true}, {"y", "\xC3\xA9"}});
    EXPECT_EQ(JSON::JsonEncodeCompact(table).value_or("<nothing>"),
              R"({"m_list":[{"catagory":"balls","itemID":"a b"},[],1.5,null],"k":{"z":true,"y":"\u00e9"}})");
    EXPECT_EQ(JSON::JsonEncodeCompact(JsonTable{}).value_or("<nothing>"), "{}");
    EXPECT_FALSE(JSON::JsonEncodeCompact(JsonList{std::nan("")}).has_value());
}

TEST(JsonWriterTest, SameTablesBuiltTheSameWayGiveTheSameText)
{
    auto build = [] {
        JsonTable args;
        for (int i = 0; i < 40; ++i)
        {
            args.Set("key" + std::to_string((i * 7) % 40), i);
        }
        args.Set("category_id", "spiral");
        return JsonValue(args);
    };
    const std::string first = Write(build());
    EXPECT_EQ(Write(build()), first);
    EXPECT_EQ(first.substr(0, 23), R"({"key0":0, "key7":1, "k)");
}

TEST(JsonWriterTest, Numbers)
{
    struct Case
    {
        JsonValue value;
        const char* expected;
    };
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
    EXPECT_TRUE(JSON::JsonEncode(Nest(JSON::MAX_DEPTH)).has_value());
}

TEST(JsonWriterTest, RoundTripOfEveryValueKind)
{
    // Each value, what it reads back as after writing.
    struct Case
    {
        JsonValue value;
        JsonValue readBack;
    };
    std::string allCharacters;
    for (int c = 0; c < 128; ++c)
    {
        allCharacters.push_back(static_cast<char>(c));
    }
    allCharacters += "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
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
        ASSERT_TRUE(success) << text;
        EXPECT_EQ(back, c.readBack) << text;
    }
}
