// Values of a parsed document live together in its arena and share one count: these tests hold
// values past their document, change copies of them, and read them from several threads. Run
// under the sanitizers, a value that outlives its memory or a document that is never freed
// fails them.
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

JsonValue MustDecode(std::string_view text)
{
    bool success = false;
    JsonValue value = JSON::JsonDecode(text, success);
    EXPECT_TRUE(success) << text.substr(0, 200);
    return value;
}

std::string Write(const JsonValue& value)
{
    return JSON::JsonEncode(value).value_or("<nothing>");
}

// Long enough that the characters do not fit inside the string object.
const std::string LONG_TEXT = "a string that is far too long to be kept inline";
const std::string LONG_NAME = "a_member_name_longer_than_sixteen";

const std::string DOCUMENT = R"({"short":"x", ")" + LONG_NAME + R"(":{"list":[1, "two", ")" + LONG_TEXT +
                             R"(", {"deep":[true, null, 2.5]}]}, "n":7})";

} // namespace

TEST(JsonArenaTest, ValuesOutliveTheirDocument)
{
    JsonValue list;
    JsonValue text;
    JsonValue deep;
    JsonTable members;
    {
        const JsonValue document = MustDecode(DOCUMENT);
        list = document[LONG_NAME]["list"];
        text = list[2];
        deep = list[3]["deep"];
        members = document.AsTable();
    }
    // The document is gone as a whole value; every piece taken out of it still reads.
    EXPECT_EQ(text.AsString(), LONG_TEXT);
    EXPECT_EQ(Write(list), R"([1, "two", ")" + LONG_TEXT + R"(", {"deep":[true, null, 2.5]}])");
    EXPECT_EQ(deep, JsonValue(JsonList{true, JsonValue(), 2.5f}));
    ASSERT_EQ(members.Size(), 3u);
    EXPECT_EQ(members.At(1).first, LONG_NAME);
    EXPECT_EQ(members.Get("n"), JsonValue(7));
    list = JsonValue();
    deep = JsonValue();
    // The last piece keeps it alive alone.
    EXPECT_EQ(text.AsString(), LONG_TEXT);
    members.Clear();
    EXPECT_EQ(text.AsString(), LONG_TEXT);
}

TEST(JsonArenaTest, ChangingACopyLeavesTheDocumentIntact)
{
    const JsonValue original = MustDecode(DOCUMENT);
    const std::string before = Write(original);

    JsonValue copy = original;
    JsonValue& inner = copy.MutableTable()[LONG_NAME];
    JsonList& list = inner.MutableTable()["list"].MutableList();
    list[1] = "changed";
    list.push_back(JsonValue(LONG_TEXT + " too"));
    list[3].MutableTable()["deep"].MutableList().clear();
    inner.MutableTable().Erase("list");
    inner.MutableTable().Set("fresh", 1);
    copy.MutableTable().Set("short", JsonValue(LONG_TEXT));

    EXPECT_EQ(Write(original), before);
    EXPECT_EQ(Write(copy), R"({"short":")" + LONG_TEXT + R"(", ")" + LONG_NAME + R"(":{"fresh":1}, "n":7})");

    // Even the only holder of a document copies a container out before the first change: the
    // pieces others took out of the document keep their values.
    JsonValue alone = MustDecode(DOCUMENT);
    const JsonValue taken = alone[LONG_NAME]["list"];
    alone.MutableTable()[LONG_NAME].MutableTable()["list"].MutableList().clear();
    EXPECT_EQ(taken.AsList().size(), 4u);
    EXPECT_TRUE(alone[LONG_NAME]["list"].AsList().empty());

    // Containers copied out of a document grow on their own.
    JsonList grown = original[LONG_NAME]["list"].AsList();
    for (int i = 0; i < 1000; ++i)
    {
        grown.emplace_back(i);
    }
    JsonTable table = original.AsTable();
    for (int i = 0; i < 100; ++i)
    {
        table.Set("k" + std::to_string(i), i);
    }
    EXPECT_EQ(table.Find("k99")->AsInt(), 99);
    EXPECT_EQ(Write(original), before);
}

TEST(JsonArenaTest, DeepDocumentsCopyAndChangeAtTheBottom)
{
    for (char open : {'[', '{'})
    {
        const char close = open == '[' ? ']' : '}';
        std::string text;
        for (int i = 0; i < JSON::MAX_DEPTH; ++i)
        {
            text += open;
            if (open == '{')
            {
                text += "\"" + LONG_NAME + "\":";
            }
        }
        text += "\"" + LONG_TEXT + "\"";
        text.append(JSON::MAX_DEPTH, close);

        JsonValue copy;
        {
            const JsonValue document = MustDecode(text);
            copy = document;
            // Walk down the copy, changing each level; the last level holds the text.
            JsonValue* level = &copy;
            for (int i = 1; i < JSON::MAX_DEPTH; ++i)
            {
                level = open == '[' ? &level->MutableList()[0] : &level->MutableTable()[LONG_NAME];
            }
            JsonValue& bottom = open == '[' ? level->MutableList()[0] : level->MutableTable()[LONG_NAME];
            ASSERT_EQ(bottom.AsString(), LONG_TEXT) << open;
            bottom = "changed";
            EXPECT_EQ(Write(document), text) << open;
        }
        const std::string written = Write(copy);
        EXPECT_NE(written.find("\"changed\""), std::string::npos) << open;
        EXPECT_EQ(written.find(LONG_TEXT), std::string::npos) << open;
    }
}

TEST(JsonArenaTest, MemberNamesAndDuplicates)
{
    struct Case
    {
        std::string text;
        std::vector<std::pair<std::string, JsonValue>> members;
    };
    std::vector<Case> cases = {
        // A later member replaces the value of an earlier one of the same name, in its place.
        {R"({"a":1, "b":2, "a":3})", {{"a", 3}, {"b", 2}}},
        // Names that are alike (length, first and last letter) but not the same stay apart.
        {R"({"ab1b":1, "ac2b":2, "ab1b":3, "ad3b":4})", {{"ab1b", 3}, {"ac2b", 2}, {"ad3b", 4}}},
        // Escaped names are kept while the strings after them are read.
        {R"({"a\nb":"v\t1", "\u00e9\u00e9":"v\"2", "a\nb":"v\\3"})", {{"a\nb", "v\\3"}, {"\xC3\xA9\xC3\xA9", "v\"2"}}},
        {R"({"":1, "":2})", {{"", 2}}},
    };
    // A table past the size that is looked up by hash, with duplicates early and late.
    Case big;
    big.text = "{";
    for (int i = 0; i < 40; ++i)
    {
        big.text += "\"member" + std::to_string(i) + "\":" + std::to_string(i) + ", ";
        big.members.emplace_back("member" + std::to_string(i), i);
    }
    big.text += R"("member0":"first again", "member39":"last again", "member3":-3})";
    big.members[0].second = "first again";
    big.members[39].second = "last again";
    big.members[3].second = -3;
    cases.push_back(big);

    for (const Case& c : cases)
    {
        const JsonValue value = MustDecode(c.text);
        const JsonTable& table = value.AsTable();
        ASSERT_EQ(table.Size(), c.members.size()) << c.text;
        for (size_t i = 0; i < c.members.size(); ++i)
        {
            EXPECT_EQ(table.At(i).first, c.members[i].first) << c.text;
            EXPECT_EQ(table.At(i).second, c.members[i].second) << c.text;
            const JsonValue* found = table.Find(c.members[i].first);
            ASSERT_NE(found, nullptr) << c.members[i].first;
            EXPECT_EQ(*found, c.members[i].second) << c.members[i].first;
        }
        EXPECT_EQ(table.Find("missing"), nullptr);
    }
}

TEST(JsonArenaTest, FailedParsesLeaveNothingBehind)
{
    // Each fails after strings, lists and tables of its document were made; the sanitizers'
    // leak check sees anything left over.
    for (const std::string& text : {R"({")" + LONG_NAME + R"(":[")" + LONG_TEXT + R"(", {"k":[1, 2)",
                                    R"([")" + LONG_TEXT + R"(", ")" + LONG_TEXT + R"(", {"a":1}, tru])",
                                    R"({"a\n)" + LONG_NAME + R"(":1, "b":)"})
    {
        bool success = true;
        const JsonValue value = JSON::JsonDecode(text, success);
        EXPECT_FALSE(success) << text;
        EXPECT_TRUE(value.IsNull()) << text;
    }
}

TEST(JsonArenaTest, ManyThreadsCopyAndChangeOneDocument)
{
    std::string text = "{";
    for (int i = 0; i < 200; ++i)
    {
        text += "\"key" + std::to_string(i) + "\":[" + std::to_string(i) + ", \"" + LONG_TEXT + "\"], ";
    }
    text += "\"end\":true}";
    JsonValue shared = MustDecode(text);
    const std::string expected = Write(shared);

    std::vector<std::thread> threads;
    std::vector<int> matches(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 50; ++round)
                {
                    JsonValue mine = shared;
                    mine.MutableTable()["key7"].MutableList().push_back(t);
                    JsonValue piece = shared["key" + std::to_string(round)];
                    matches[t] += Write(shared) == expected && piece[1].AsString() == LONG_TEXT ? 1 : 0;
                }
            });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(matches, std::vector<int>(4, 50));
    // The main thread's copy is the last holder now.
    const JsonValue last = shared["key199"];
    shared = JsonValue();
    EXPECT_EQ(last[1].AsString(), LONG_TEXT);
}

// Long strings and member names keep their characters inside the document: at every length
// around the string object's own room, and past a whole block of the document.
TEST(JsonArenaTest, StringsOfEveryLengthAroundTheInlineRoom)
{
    const std::vector<size_t> lengths = {0, 1, 7, 8, 14, 15, 16, 17, 23, 24, 31, 32, 33, 63, 64, 65, 1000, 40000, 70000};
    auto textOf = [](size_t length, char seed) {
        std::string text(length, 'a');
        for (size_t i = 0; i < length; ++i)
        {
            text[i] = static_cast<char>('a' + (seed + i * 7) % 26);
        }
        return text;
    };
    std::string document = "{";
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        document += (i > 0 ? ", \"" : "\"") + textOf(lengths[i], 'n') + std::to_string(i) + "\":[\"" +
                    textOf(lengths[i], 'v') + "\", " + std::to_string(i) + "]";
    }
    document += "}";

    JsonValue copy;
    JsonTable members;
    std::vector<JsonValue> pieces;
    {
        const JsonValue parsed = MustDecode(document);
        ASSERT_EQ(Write(parsed), document);
        copy = parsed;
        members = parsed.AsTable();
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            const JsonTable::Entry& entry = parsed.AsTable().At(i);
            const std::string& value = entry.second[0].AsString();
            ASSERT_EQ(entry.first, textOf(lengths[i], 'n') + std::to_string(i));
            ASSERT_EQ(value, textOf(lengths[i], 'v'));
            // Ended like any string, for callers that hand them on as C text.
            EXPECT_EQ(std::strlen(entry.first.c_str()), entry.first.size());
            EXPECT_EQ(std::strlen(value.c_str()), lengths[i]);
            pieces.push_back(entry.second[0]);
        }
    }
    // Changing copies never reaches the document's characters.
    JsonTable& changed = copy.MutableTable();
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        const std::string name = textOf(lengths[i], 'n') + std::to_string(i);
        JsonList& list = changed[name].MutableList();
        list[0].MutableList();
        std::string grown = pieces[i].AsString();
        grown += "!";
        changed.Set(name + "+", grown);
    }
    EXPECT_TRUE(changed.Erase(textOf(lengths[3], 'n') + "3"));
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        EXPECT_EQ(pieces[i].AsString(), textOf(lengths[i], 'v'));
        EXPECT_EQ(members.At(i).second[0], pieces[i]);
        EXPECT_EQ(changed.Get(textOf(lengths[i], 'n') + std::to_string(i) + "+").AsString(), textOf(lengths[i], 'v') + "!");
    }
    EXPECT_EQ(Write(JsonValue(members)), document);
    EXPECT_EQ(changed.Size(), 2 * lengths.size() - 1);
}
