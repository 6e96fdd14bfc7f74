/*
 * Reads JSON texts into values and checks the result: the type a number gets, how strings, escapes
 * and damaged UTF-8 come out, which loose separators pass, and where nesting stops. The earlier
 * tests walk tables of texts through small helpers that differ in what they demand of the success
 * flag. A refused text must clear that flag and also give a null value, since a null value alone
 * can be a good result. The last two tests draw texts from generators with fixed seeds; one reads
 * back what the writer made of them, the other compares floats with std::from_chars.
 */
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

// Demands nothing of the outcome, for tests that expect success in some cases and failure in
// others.
JsonValue Decode(std::string_view text, bool& success)
{
    return JSON::JsonDecode(text, success);
}

JsonValue MustDecode(std::string_view text)
{
    // Starts as the opposite of what is expected, so a decode that left the flag alone would be
    // reported. A failure is recorded but does not stop the test, because the fatal ASSERT macros
    // cannot be used in a function that returns a value.
    bool success = false;
    JsonValue value = JSON::JsonDecode(text, success);
    EXPECT_TRUE(success) << text;
    return value;
}

bool Fails(std::string_view text)
{
    // Starts true for the same reason: only a decode that clears the flag and returns null counts
    // as a failure here.
    bool success = true;
    JsonValue value = JSON::JsonDecode(text, success);
    return !success && value.IsNull();
}

// Wraps inner in depth containers of one kind; tables get a member "k" at each level to hold the
// next. Nested(2, '{', '}', "1") gives {"k":{"k":1}}. The depth must not be negative, as it is
// cast to size_t for the closing run.
std::string Nested(int depth, char open, char close, const std::string& inner)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
    {
        text += open;
        if (open == '{')
        {
            text += "\"k\":";
        }
    }
    text += inner;
    text.append(static_cast<size_t>(depth), close);
    return text;
}

} // namespace

TEST(JsonReaderTest, ReadsEveryValueKindOfADocument)
{
    JsonValue value = MustDecode(R"({"a":1,"b":2.5,"c":"x","d":true,"e":null,"f":[1,"2"],"g":false,"h":{}})");
    ASSERT_TRUE(value.IsTable());
    const JsonTable& table = value.AsTable();
    EXPECT_EQ(table.Size(), 8u);
    EXPECT_EQ(value["a"], JsonValue(1));
    EXPECT_EQ(value["b"], JsonValue(2.5f));
    EXPECT_EQ(value["c"], JsonValue("x"));
    EXPECT_EQ(value["d"], JsonValue(true));
    // Find shows that the member is present, so the null checked next is the one read from the
    // text.
    ASSERT_NE(value.Find("e"), nullptr);
    EXPECT_TRUE(value["e"].IsNull());
    EXPECT_EQ(value["f"], JsonValue(JsonList{JsonValue(1), JsonValue("2")}));
    EXPECT_EQ(value["g"], JsonValue(false));
    EXPECT_EQ(value["h"], JsonValue(JsonTable{}));
    // Members keep the order of the text.
    std::vector<std::string> keys;
    for (const auto& [key, member] : table)
    {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
}

TEST(JsonReaderTest, LenientSeparatorsAndTrailingText)
{
    struct Case
    {
        const char* text;
        JsonValue expected;
    };
    // Commas inside containers separate but are not required, and an empty slot adds nothing: "[1
    // 2,,3,]" holds three elements and "[,]" none. Once the outermost value is complete the rest
    // of the text is ignored, so "12 34" reads as 12 and "truex" as true.
    const std::vector<Case> cases = {
        {"[1 2,,3,]", JsonList{1, 2, 3}},
        {"[,]", JsonList{}},
        {R"({"a":1 "b":2})", JsonTable{{"a", 1}, {"b", 2}}},
        {R"({,"a":1,,})", JsonTable{{"a", 1}}},
        {R"("abc"xyz)", "abc"},
        {R"({"a":1}xyz)", JsonTable{{"a", 1}}},
        {" \t\r\n[ 1 , \"x\" ]\n", JsonList{1, "x"}},
        {"truex", true},
        {"nullnull", JsonValue()},
        {"12 34", 12},
        {R"({"a":1,"a":2,"b":3})", JsonTable{{"a", 2}, {"b", 3}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MustDecode(c.text), c.expected) << c.text;
    }
    // A repeated member replaces the value and keeps the first position.
    JsonValue repeated = MustDecode(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(repeated.AsTable().At(0).first, "a");
    EXPECT_EQ(repeated["a"], JsonValue(3));
}

// The text decides the type. A point or exponent makes a float; other numbers are Int or Long. Int
// covers -2147483647 to 2147483647, so -2147483648 is already a Long, and length counts too: 1
// written with eleven digits is an Int, with twelve a Long. Beyond 64 bits an integer fails
// instead of turning into a float. A float too small to hold becomes zero (1e-50), while one too
// large fails (3.5e38).
TEST(JsonReaderTest, TypedNumberRule)
{
    enum class Kind
    {
        Int,
        Long,
        Float,
        Fails
    };
    // Int and Long cases use integer, Float cases use real; the field that does not apply stays
    // zero and is not checked.
    struct Case
    {
        const char* text;
        Kind kind;
        int64_t integer;
        float real;
    };
    const std::vector<Case> cases = {
        {"0", Kind::Int, 0, 0},
        {"-0", Kind::Int, 0, 0},
        {"123", Kind::Int, 123, 0},
        {"-42", Kind::Int, -42, 0},
        {"007", Kind::Int, 7, 0},
        {"999999999", Kind::Int, 999999999, 0},
        {"-999999999", Kind::Int, -999999999, 0},
        {"9999999999", Kind::Long, 9999999999LL, 0},
        {"2147483647", Kind::Int, 2147483647, 0},
        {"-2147483647", Kind::Int, -2147483647, 0},
        {"2147483648", Kind::Long, 2147483648LL, 0},
        {"-2147483648", Kind::Long, -2147483648LL, 0},
        {"00000000001", Kind::Int, 1, 0},
        {"000000000001", Kind::Long, 1, 0},
        {"99999999999", Kind::Long, 99999999999LL, 0},
        {"1700000000123", Kind::Long, 1700000000123LL, 0},
        {"1000000000000000", Kind::Long, 1000000000000000LL, 0},
        {"9223372036854775807", Kind::Long, std::numeric_limits<int64_t>::max(), 0},
        {"-9223372036854775808", Kind::Long, std::numeric_limits<int64_t>::min(), 0},
        {"1.5", Kind::Float, 0, 1.5f},
        {"2.5e3", Kind::Float, 0, 2500.0f},
        {"-0.25", Kind::Float, 0, -0.25f},
        {"5.", Kind::Float, 0, 5.0f},
        {"-.5", Kind::Float, 0, -0.5f},
        {"0.100000001490116", Kind::Float, 0, 0.1f},
        {"1e5", Kind::Float, 0, 100000.0f},
        {"2.5E-3", Kind::Float, 0, 0.0025f},
        {"1E+15", Kind::Float, 0, 1e15f},
        {"1.5E+20", Kind::Float, 0, 1.5e20f},
        {"1E-05", Kind::Float, 0, 1e-5f},
        {"1e-50", Kind::Float, 0, 0.0f},
        {"1.40129846432482E-45", Kind::Float, 0, std::numeric_limits<float>::denorm_min()},
        {"3.4028234e38", Kind::Float, 0, std::numeric_limits<float>::max()},
        {"-", Kind::Fails, 0, 0},
        {"--5", Kind::Fails, 0, 0},
        {"1-2", Kind::Fails, 0, 0},
        {"1+2", Kind::Fails, 0, 0},
        {"12-", Kind::Fails, 0, 0},
        {"9223372036854775808", Kind::Fails, 0, 0},
        {"-9223372036854775809", Kind::Fails, 0, 0},
        {"123456789012345678901234567890", Kind::Fails, 0, 0},
        {"1e", Kind::Fails, 0, 0},
        {"1.5e+", Kind::Fails, 0, 0},
        {"1.2.3", Kind::Fails, 0, 0},
        {"1e5e5", Kind::Fails, 0, 0},
        {"-.", Kind::Fails, 0, 0},
        {"-e5", Kind::Fails, 0, 0},
        {"1e400", Kind::Fails, 0, 0},
        {"3.5e38", Kind::Fails, 0, 0},
        {"-1e39", Kind::Fails, 0, 0},
        {".5", Kind::Fails, 0, 0},
        {"+5", Kind::Fails, 0, 0},
    };
    for (const Case& c : cases)
    {
        bool success = false;
        JsonValue value = Decode(c.text, success);
        switch (c.kind)
        {
        case Kind::Int:
            ASSERT_TRUE(success) << c.text;
            EXPECT_TRUE(value.IsInt()) << c.text;
            // AsLong is used for Int values as well, so one 64-bit column serves both kinds; the
            // check before it is what tells the types apart.
            EXPECT_EQ(value.AsLong(), c.integer) << c.text;
            break;
        case Kind::Long:
            ASSERT_TRUE(success) << c.text;
            EXPECT_TRUE(value.IsLong()) << c.text;
            EXPECT_EQ(value.AsLong(), c.integer) << c.text;
            break;
        case Kind::Float:
            ASSERT_TRUE(success) << c.text;
            EXPECT_TRUE(value.IsFloat()) << c.text;
            // Compared exactly, without a tolerance: 0.100000001490116 has to give the very float
            // 0.1f. This comparison treats 0.0 and -0.0 as equal.
            EXPECT_EQ(value.AsFloat(), c.real) << c.text;
            break;
        case Kind::Fails:
            EXPECT_FALSE(success) << c.text;
            EXPECT_TRUE(value.IsNull()) << c.text;
            break;
        }
    }
    // Very long number texts.
    EXPECT_TRUE(Fails(std::string(100000, '9')));
    // The fraction makes this a float text, and its size is far beyond the float range.
    EXPECT_TRUE(Fails("1" + std::string(100000, '0') + ".5"));
    // The leading zeros make the text long, so even the value 7 is expected as a 64-bit integer.
    EXPECT_EQ(MustDecode(std::string(100000, '0') + "7"), JsonValue(int64_t{7}));
    EXPECT_EQ(MustDecode("0." + std::string(100000, '0') + "1"), JsonValue(0.0f));
    EXPECT_EQ(MustDecode("1." + std::string(100000, '0')), JsonValue(1.0f));
    // The exponent itself does not fit a signed 64-bit integer. It must still count as hugely
    // negative here and give zero, and as hugely positive in the next check and fail.
    EXPECT_EQ(MustDecode("1e-99999999999999999999"), JsonValue(0.0f));
    EXPECT_TRUE(Fails("1e99999999999999999999"));
    // The same rules inside a document.
    EXPECT_EQ(MustDecode("[1e5, 10000000000, -3]"), JsonValue(JsonList{100000.0f, int64_t{10000000000LL}, -3}));
    // Although commas may be left out, 1-2 is not split into 1 and -2; the bad number fails the
    // whole document.
    EXPECT_TRUE(Fails("[1, 2, 1-2]"));
}

TEST(JsonReaderTest, StringEscapes)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    // An unknown escape vanishes together with the whole character after the backslash: "a\qb"
    // gives "ab", and both bytes of an escaped é go. A surrogate pair joins into one character:
    // d83d and de00 give 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. An escaped
    // zero stays in the string as a byte, and a raw tab is accepted.
    const std::vector<Case> cases = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u00E9x")", "\xC3\xA9x"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("a\qb")", "ab"},
        {"\"a\\\xC3\xA9z\"", "az"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("")", ""},
        {"\"tab\there\"", "tab\there"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MustDecode(c.text), JsonValue(c.expected)) << c.text;
    }
    const std::vector<const char*> failing = {
        R"("abc)",           R"("abc\)",         R"("\u12G4")",        R"("\u12")",         R"("\u)",
        R"("\ud83d")",       R"("\ud83dx")",     R"("\ud83d\u0041")",  R"("\ud83d\n")",     R"("\ude00")",
        R"("\ud83d\ud83d")", R"({"a\u12":1})",   R"("\ud83d\ude0")",
    };
    for (const char* text : failing)
    {
        EXPECT_TRUE(Fails(text)) << text;
    }
}

TEST(JsonReaderTest, Utf8InputAndByteOrderMark)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const std::string REPLACEMENT = "\xEF\xBF\xBD";
    // Damaged bytes are replaced, not refused. A sequence that starts well but is cut short gives
    // one replacement (E6 97), while bytes that can form no valid sequence give one each: two for
    // C0 AF, three for the encoded surrogate ED A0 80, four for F4 90 80 80, which lies above
    // U+10FFFF. Reading goes on right after the damage, so the x and the escape behind E6 97
    // survive. The literal before "b" is split because b would otherwise be taken as another hex
    // digit.
    const std::vector<Case> cases = {
        {"\"\xE6\x97\xA5\xE6\x9C\xAC\"", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},
        {"\"" + REPLACEMENT + "\"", REPLACEMENT},
        {"\"a\xFF" "b\"", "a" + REPLACEMENT + "b"},
        {"\"\xC3\"", REPLACEMENT},
        {"\"\xC0\xAF\"", REPLACEMENT + REPLACEMENT},
        {"\"\xED\xA0\x80\"", REPLACEMENT + REPLACEMENT + REPLACEMENT},
        {"\"\xE6\x97\"", REPLACEMENT},
        {"\"\xF4\x90\x80\x80\"", REPLACEMENT + REPLACEMENT + REPLACEMENT + REPLACEMENT},
        {"\"\xE6\x97x\\n\"", REPLACEMENT + "x\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MustDecode(c.text), JsonValue(c.expected)) << c.text;
    }
    // A byte order mark before the first token is skipped and leaves no trace in the value.
    EXPECT_EQ(MustDecode("\xEF\xBB\xBF{\"a\":1}"), JsonValue(JsonTable{{"a", 1}}));
    // Bytes read the same way.
    std::string bytes = "\xEF\xBB\xBF[\"\xC3\xA9\xFF\"]";
    EXPECT_EQ(JSON::JsonDecode(std::vector<uint8_t>(bytes.begin(), bytes.end())),
              JsonValue(JsonList{"\xC3\xA9" + REPLACEMENT}));
    // Outside strings a non-ASCII byte is no token.
    EXPECT_TRUE(Fails("[1, \xC3\xA9]"));
}

TEST(JsonReaderTest, NothingAndFailureFlag)
{
    bool success = false;
    // A null pointer counts as a successful read of null, whereas an empty text fails in
    // MalformedInputFails.
    EXPECT_TRUE(JSON::JsonDecode(static_cast<const char*>(nullptr), success).IsNull());
    EXPECT_TRUE(success);
    EXPECT_TRUE(JSON::JsonDecode("null", success).IsNull());
    EXPECT_TRUE(success);
    // The flag is still true from the call before, so this also shows that a failure clears it.
    EXPECT_TRUE(JSON::JsonDecode("[}", success).IsNull());
    EXPECT_FALSE(success);
    // Without the flag, a failed text looks the same as the text "null".
    EXPECT_TRUE(JSON::JsonDecode(std::string("[1,2")).IsNull());
}

TEST(JsonReaderTest, MalformedInputFails)
{
    // The leniency ends at commas inside containers: the colon is required and may not be doubled,
    // names must be quoted, literals are case-sensitive, and a comma outside a container is not
    // skipped.
    const std::vector<std::string> cases = {
        "",         " \n\t",      "nul",       "tru",         "fals",     "{",          "[",
        "[1",       "[1,",        "{\"a\"",    "{\"a\":",     "{\"a\":}", "{\"a\"}",    "{\"a\" 1}",
        "{1:2}",    "{a:1}",      "[1:2]",     "[1}",         "{\"a\":1]", "}",         "]",
        ":",        ",",          "x",         "'a'",         "[\"a\" : 1]", "{\"a\"::1}", "{\"a\":1,\"b\"}",
        "[nul]",    "[True]",     "{\"a\":[1,{\"b\":}]}",
    };
    for (const std::string& text : cases)
    {
        EXPECT_TRUE(Fails(text)) << text;
    }
    // Every truncation of a document fails; the whole document reads.
    const std::string document =
        R"({"object_id":"a1","n":[1,2.5,-3e2,{"x":"\u00e9\ud83d\ude00"}],"ok":true,"none":null,"big":12345678901234})";
    // Works because the outermost value is a table, so every shorter piece lacks at least the last
    // brace. A bare number would not do: "12" cut from "123" still reads.
    for (size_t length = 0; length < document.size(); ++length)
    {
        EXPECT_TRUE(Fails(document.substr(0, length))) << length;
    }
    EXPECT_TRUE(MustDecode(document).IsTable());
}

TEST(JsonReaderTest, NestingLimit)
{
    for (char open : {'[', '{'})
    {
        const char close = open == '[' ? ']' : '}';
        bool success = false;
        // The limit is inclusive and counts containers only; the 1 in the middle adds no level.
        JsonValue deepest = Decode(Nested(JSON::MAX_DEPTH, open, close, "1"), success);
        EXPECT_TRUE(success) << open;
        EXPECT_FALSE(deepest.IsNull());
        EXPECT_TRUE(Fails(Nested(JSON::MAX_DEPTH + 1, open, close, "1"))) << open;
        // Far deeper than any stack would take, complete or not.
        EXPECT_TRUE(Fails(std::string(200000, open)));
        EXPECT_TRUE(Fails(Nested(100000, open, close, "1")));
    }
    // Mixed nesting counts both kinds.
    for (int depth : {JSON::MAX_DEPTH, JSON::MAX_DEPTH + 1})
    {
        std::string open;
        std::string close;
        for (int i = 0; i < depth; ++i)
        {
            open += i % 2 == 0 ? "[" : "{\"k\":";
            // Closers go in at the front because the innermost container closes first: depth 3
            // opens with [{"k":[ and closes with ]}].
            close.insert(close.begin(), i % 2 == 0 ? ']' : '}');
        }
        bool success = false;
        Decode(open + "1" + close, success);
        EXPECT_EQ(success, depth <= JSON::MAX_DEPTH) << depth;
    }
}

TEST(JsonReaderTest, HostileBytesNeverCrash)
{
    const std::string seed =
        R"({"object_id":"o1","object_type":"level","created_on":1700000000123,"data":{"list":[1,2.5,"x\n\u00e9",true,null,[]],"f":-1.5e-3}})";
    // The fixed seed repeats the same edits on each run with the same standard library, so a
    // failing text can be had again.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    // Mostly characters that mean something to the reader, plus non-ASCII bytes, so that inserts
    // often land on its decisions.
    const std::string alphabet = "{}[]:,\"\\-0123456789.eE+tfnrul \xC3\xA9\xFF";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 3000; ++round)
    {
        std::string text = seed;
        // One to eight edits, all of one kind within a round, since the kind depends on the round
        // alone. As 8 and 3 share no factor, each pairing of count and kind comes up once in 24
        // rounds.
        const int edits = 1 + round % 8;
        for (int e = 0; e < edits; ++e)
        {
            // Rebuilt for each edit because the length changes. The upper end is included:
            // inserting or erasing at the very end is valid for std::string, but overwriting there
            // is not, hence the check in that case.
            std::uniform_int_distribution<size_t> where(0, text.size());
            const size_t at = where(random);
            switch (round % 3)
            {
            case 0:
                text.insert(at, 1, alphabet[pick(random)]);
                break;
            case 1:
                if (at < text.size())
                {
                    text[at] = static_cast<char>(byte(random));
                }
                break;
            default:
                text.erase(at, 1 + at % 3);
                break;
            }
        }
        bool success = false;
        JsonValue value = JSON::JsonDecode(text, success);
        // An edited text may still be valid, so either outcome is accepted as long as it is
        // consistent.
        if (success)
        {
            // Whatever reads can be written and read back to the same text.
            auto written = JSON::JsonEncode(value);
            ASSERT_TRUE(written.has_value()) << text;
            bool again = false;
            JsonValue reread = JSON::JsonDecode(*written, again);
            ASSERT_TRUE(again) << *written;
            // The input may hold loose separators or repeated members, so the two written forms
            // are compared with each other and not with it.
            EXPECT_EQ(JSON::JsonEncode(reread), written) << text;
        }
        else
        {
            EXPECT_TRUE(value.IsNull());
        }
    }
}

// Short float texts take a quicker road than the full conversion; both must give the same float,
// bit for bit, for every text either of them reads (and fail on the same texts).
TEST(JsonReaderTest, FloatsReadAsTheFullConversionDoes)
{
    // 16777217 is 2^24 + 1, between the floats 16777216 and 16777218, and must go to the even
    // 16777216. The texts whose nearest double is halfway catch rounding twice: the first
    // rounding, to double, loses which side of the middle the text was on, and the second, to
    // float, can then pick the wrong neighbour.
    std::vector<std::string> texts = {
        // Exactly halfway between two floats: ties go to the even one.
        "16777217.0", "16777219.0", "-16777217.0", "33554434.0", "33554438.0", "1.00000005960464477539",
        "0.500000029802322387695", "8388608.5", "8388609.5",
        // Not halfway, but their nearest double is.
        "1684122526057763e-20", "6056681461632252e-17", "2714347192522837e-20", "986939703579992e-18",
        // Around the largest exact power of ten and the 2^53 bound of exact integers.
        "1e22", "1e23", "1e-22", "1e-23", "9007199254740992e0", "9007199254740993e0", "9007199254740992.5",
        "1234567890123456789e-22", "1234567890123456789e22", "12345678901234567890e0",
        // Zeros, signs and exponent forms.
        "0.0", "-0.0", "0e0", "-0e-5", "0.000", "5.", "-5.E2", "1.e5", "1E+0005", "1e0022", "007.5",
        "0.1", "0.2", "0.3", "3.4028234e38", "3.40282357e38", "1.17549435e-38", "1.4e-45"};
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    char buffer[64];
    for (int i = 0; i < 20000; ++i)
    {
        // Stays below about 10^30, well under the largest float of about 3.4 * 10^38.
        const double magnitude = unit(random) * std::pow(10.0, exponent(random));
        const double number = i % 2 == 0 ? magnitude : -magnitude;
        // The writer's form (a float widened to 15 digits), and shorter and longer ones.
        static const char* FORMATS[] = {"%.15g", "%.9g", "%.6g", "%.17g", "%.3f", "%.12e"};
        const char* format = FORMATS[i % 6];
        // Only the first format narrows the number to float before printing. The longest text is a
        // number near 10^30 under %.3f, about 35 characters, so the buffer holds them all.
        std::snprintf(buffer, sizeof(buffer), format, i % 6 == 0 ? static_cast<double>(static_cast<float>(number)) : number);
        texts.emplace_back(buffer);
    }
    for (const std::string& text : texts)
    {
        // Only texts with a float mark are floats; integers take the typed number rule.
        if (text.find_first_of(".eE") == std::string::npos)
        {
            continue;
        }
        float expected = 0.0f;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        // The reference must have used the whole text; stopping early at a stray character counts
        // as not reading it.
        const bool reads = result.ptr == text.data() + text.size() && std::isfinite(expected) &&
                           (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
        bool success = false;
        const JsonValue value = JSON::JsonDecode(text, success);
        // This code covers both too large and too small, which the decoder treats differently, so
        // there is no single outcome to compare.
        if (result.ec == std::errc::result_out_of_range)
        {
            continue; // beyond the float range either way, covered by TypedNumberRule
        }
        ASSERT_EQ(success, reads) << text;
        if (!reads)
        {
            continue;
        }
        ASSERT_TRUE(value.IsFloat()) << text;
        const float read = value.AsFloat();
        // Comparing the bytes also tells -0.0 from 0.0, which == would not, so the sign of "-0e-5"
        // is checked too.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof(float)), 0) << text << " read as " << read << ", not " << expected;
        // Inside a document, followed by more text, the same.
        const JsonValue list = MustDecode("[" + text + ",1]");
        // Here the number ends at a comma and not at the end of the text, so finding its end is
        // tested as well.
        const float inList = list[0].AsFloat();
        EXPECT_EQ(std::memcmp(&inList, &expected, sizeof(float)), 0) << text;
    }
}
