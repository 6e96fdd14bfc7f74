/*
 * Checks how a JSON value behaves as a C++ object: which kind a constructor argument becomes, what
 * typed reads give on a mismatch, how tables look up and order members, and whether copies, moves
 * and concurrent readers leave each other alone. Values are built from literals, lists and tables
 * or decoded from text, then compared directly or through their encoded text, so the copy and
 * thread tests also depend on the decoder and the writer. The tests share no state.
 */
#include "core/JSON.h"
#include "core/JsonValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

TEST(JsonValueTest, IntegerConstructorsPickTheKind)
{
    EXPECT_TRUE(JsonValue(int8_t{-1}).IsInt());
    EXPECT_TRUE(JsonValue(uint16_t{65535}).IsInt());
    EXPECT_TRUE(JsonValue(7).IsInt());
    // The argument's type decides here, not its size: 7u would fit an int but still becomes a
    // Long.
    EXPECT_TRUE(JsonValue(7u).IsLong());
    EXPECT_TRUE(JsonValue(7L).IsLong());
    EXPECT_TRUE(JsonValue(size_t{7}).IsLong());
    EXPECT_EQ(JsonValue(4000000000u).AsLong(), 4000000000LL);
    // With a 64-bit unsigned argument the number matters as well: 7 fits int64_t and gives a Long,
    // UINT64_MAX does not and becomes a Double.
    EXPECT_TRUE(JsonValue(UINT64_MAX).IsDouble());
    EXPECT_TRUE(JsonValue(1.5f).IsFloat());
    EXPECT_TRUE(JsonValue(1.5).IsDouble());
    EXPECT_TRUE(JsonValue("text").IsString());
    // A null char pointer is still a String, unlike a bare nullptr, so IsNull does not catch it.
    EXPECT_TRUE(JsonValue(static_cast<const char*>(nullptr)).IsString());
    EXPECT_TRUE(JsonValue(nullptr).IsNull());
    EXPECT_TRUE(JsonValue(false).IsBool());
}

TEST(JsonValueTest, TypedReadsAndFallbacks)
{
    const JsonValue table = JsonTable{{"i", 5}, {"l", int64_t{5000000000LL}}, {"f", 2.5f}, {"s", "x"}, {"b", true}};
    EXPECT_EQ(table["i"].AsInt(), 5);
    EXPECT_EQ(table["i"].AsLong(), 5);
    EXPECT_EQ(table["l"].AsInt(-1), -1); // out of the int range
    EXPECT_EQ(table["l"].AsLong(), 5000000000LL);
    // 2.5 is not cut down to 2; the read gives the fallback.
    EXPECT_EQ(table["f"].AsInt(-1), -1);
    EXPECT_FLOAT_EQ(table["f"].AsFloat(), 2.5f);
    EXPECT_DOUBLE_EQ(table["i"].AsDouble(), 5.0);
    EXPECT_EQ(table["s"].AsString(), "x");
    EXPECT_EQ(table["i"].AsString(), "");
    EXPECT_TRUE(table["b"].AsBool());
    EXPECT_TRUE(table["s"].AsBool(true));
    EXPECT_TRUE(table["missing"].IsNull());
    EXPECT_EQ(table.Find("missing"), nullptr);
    EXPECT_EQ(table["s"].TryTable(), nullptr);
    EXPECT_TRUE(table["s"].AsList().empty());
    // Indexing something that is no table gives null instead of failing, so lookups can be chained
    // through absent levels.
    EXPECT_TRUE(table["s"]["deeper"].IsNull());
    const JsonValue list = JsonList{1, 2};
    EXPECT_EQ(list[1], JsonValue(2));
    EXPECT_TRUE(list[2].IsNull());
    EXPECT_TRUE(list["key"].IsNull());
}

TEST(JsonValueTest, CopiesAreIndependent)
{
    JsonValue original = JSON::JsonDecode(R"({"a":{"b":[1,2,3]},"c":"text"})");
    JsonValue copy = original;
    // Every level on this path has to separate from the original before it changes. If the inner
    // list stayed shared, the 4 would show up in the original's text below.
    copy.MutableTable()["a"].MutableTable()["b"].MutableList().push_back(4);
    copy.MutableTable().Set("c", "changed");
    EXPECT_EQ(JSON::JsonEncode(original), R"({"a":{"b":[1, 2, 3]}, "c":"text"})");
    EXPECT_EQ(JSON::JsonEncode(copy), R"({"a":{"b":[1, 2, 3, 4]}, "c":"changed"})");
    // Changing a value of another kind makes it a fresh container.
    JsonValue number = 3;
    number.MutableList().push_back("x");
    EXPECT_EQ(number, JsonValue(JsonList{"x"}));
    // Moves leave null behind.
    JsonValue moved = std::move(copy);
    EXPECT_TRUE(copy.IsNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved.IsTable());
    JsonValue& alias = moved;
    moved = alias; // self-assignment keeps the value
    EXPECT_TRUE(moved.IsTable());
}

TEST(JsonValueTest, SharedValuesReadFromManyThreads)
{
    JsonTable big;
    for (int i = 0; i < 200; ++i)
    {
        big.Set("k" + std::to_string(i), JsonList{i, "v" + std::to_string(i)});
    }
    const JsonValue shared = big;
    const std::string expected = *JSON::JsonEncode(shared);
    std::vector<std::thread> threads;
    // One slot per thread, so the threads count without a lock; the slots are read only after the
    // joins.
    std::vector<int> matches(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
            {
                JsonValue mine = shared;
                // Overwrites k0 in this thread's copy only. If the change leaked into shared, the
                // reread would no longer encode to the expected text.
                mine.MutableTable().Set("k0", t);
                JsonValue reread = shared;
                matches[t] += JSON::JsonEncode(reread) == expected ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(matches, std::vector<int>(4, 50));
}

TEST(JsonValueTest, TableLookupsOrderAndEquality)
{
    JsonTable table;
    for (int i = 0; i < 1000; ++i)
    {
        table.Set("key" + std::to_string(i), i);
    }
    // Setting a known key replaces its value where it stands, so the size stays 1000 and key500
    // stays at index 500.
    table.Set("key500", -1);
    EXPECT_EQ(table.Size(), 1000u);
    for (int i = 0; i < 1000; i += 37)
    {
        ASSERT_NE(table.Find("key" + std::to_string(i)), nullptr) << i;
        EXPECT_EQ(table.Find("key" + std::to_string(i))->AsInt(), i == 500 ? -1 : i);
    }
    EXPECT_FALSE(table.Contains("key1000"));
    EXPECT_EQ(table.At(500).first, "key500");
    EXPECT_TRUE(table.Erase("key3"));
    EXPECT_FALSE(table.Erase("key3"));
    EXPECT_FALSE(table.Contains("key3"));
    // Erasing shifts later members down by one, and lookups by key must follow: key999 now sits at
    // index 998.
    EXPECT_EQ(table.At(3).first, "key4");
    EXPECT_EQ(table.Find("key999")->AsInt(), 999);
    table["fresh"] = "x";
    EXPECT_EQ(table.At(table.Size() - 1).first, "fresh");
    EXPECT_EQ(table.Get("nothing", JsonValue(7)), JsonValue(7));

    // Tables compare by members in any order; kinds must match.
    EXPECT_EQ(JsonValue(JsonTable{{"a", 1}, {"b", 2}}), JsonValue(JsonTable{{"b", 2}, {"a", 1}}));
    EXPECT_NE(JsonValue(JsonTable{{"a", 1}}), JsonValue(JsonTable{{"a", 1}, {"b", 2}}));
    // Int 1 and Long 1 differ by kind alone.
    EXPECT_NE(JsonValue(JsonTable{{"a", 1}}), JsonValue(JsonTable{{"a", int64_t{1}}}));
    EXPECT_NE(JsonValue(JsonList{1, 2}), JsonValue(JsonList{2, 1}));
    EXPECT_NE(JsonValue(1), JsonValue(1.0f));
}
