/*
 * Checks how server objects map JSON keys to members, read JSON, write tables back, compare update
 * times and get created by key. Small classes declare their mappings in AddMappings, and most
 * checks go through FromJson, which decodes a text, parses it at once into a fresh ModelDocument
 * and hands that back for inspection. GenerateHashTable covers the opposite direction and also
 * serves to compare whole documents. Mapping tables and factory registrations are reached through
 * static calls, so they are shared by type or key and not tied to one object.
 */
#include "backend/objects/ServerObjectBase.h"
#include "backend/objects/ServerObjectDocument.h"
#include "backend/objects/ServerObjectFactory.h"
#include "backend/objects/ServerObjectMappings.h"
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

using Grovik::MakeServerObject;
using Grovik::ServerObjectBase;
using Grovik::ServerObjectDocument;
using Grovik::ServerObjectFactory;
using Grovik::ServerObjectMappings;
using Grovik::ServerString;

namespace
{

// Nested object used as a direct member, as an array item and as a map value. Only weight is
// uploadable, so an upload of a part can leave label out.
class ModelPart : public ServerObjectBase
{
public:
    ServerString label;
    int32_t weight = 0;

protected:
    void AddMappings() override
    {
        AddMapping("label", &ModelPart::label);
        // The third argument marks the key as uploadable. GenerateHashTable(true) writes only such
        // keys, and a mapping without the argument is left out of that table.
        AddMapping("weight", &ModelPart::weight, true);
    }
};

class ModelDocument : public ServerObjectDocument
{
public:
    // The initial values matter: a value that is refused or missing leaves the member as it was,
    // so the tests expect these defaults after a failed conversion.
    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    float ratio = 0.0f;
    ServerString name;
    JsonValue raw;
    // The outer optional tells an absent array from a present one, and each item is nullable too,
    // so a null item can keep its place in the list.
    std::optional<std::vector<ServerString>> tags;
    // Each row is optional by itself, which lets an empty row show up as absent while the rows
    // around it keep their index.
    std::optional<std::vector<std::optional<std::vector<int32_t>>>> grid;
    std::optional<std::vector<std::shared_ptr<ModelPart>>> parts;
    std::map<std::string, int32_t> scores;
    // Unlike the arrays, the maps are not optional: without usable input they are simply empty.
    // The array held under a key is optional, though.
    std::map<std::string, std::optional<std::vector<int32_t>>> lists;
    std::map<std::string, std::map<std::string, int32_t>> nested;
    std::map<std::string, std::shared_ptr<ModelPart>> partsById;
    std::shared_ptr<ModelPart> main;
    // Mapped a second time under "count": the first mapping wins.
    int32_t shadow = -7;

protected:
    void AddMappings() override
    {
        // The base mappings must be added first. They supply object_id, object_type and the three
        // date keys, and this call order is what puts those five ahead of the keys below.
        ServerObjectDocument::AddMappings();
        AddMapping("flag", &ModelDocument::flag);
        AddMapping("count", &ModelDocument::count);
        AddMapping("big", &ModelDocument::big);
        AddMapping("ratio", &ModelDocument::ratio);
        AddMapping("name", &ModelDocument::name, true);
        AddMapping("raw", &ModelDocument::raw);
        AddMapping("tags", &ModelDocument::tags);
        AddMapping("grid", &ModelDocument::grid);
        AddMapping("parts", &ModelDocument::parts);
        AddMapping("scores", &ModelDocument::scores);
        AddMapping("lists", &ModelDocument::lists);
        AddMapping("nested", &ModelDocument::nested);
        AddMapping("parts_by_id", &ModelDocument::partsById);
        AddMapping("main", &ModelDocument::main, true);
        // Repeats a key that is already mapped. Parsing 5 under it must reach count and leave
        // shadow at -7, a value that neither the default 0 nor the input could produce.
        AddMapping("count", &ModelDocument::shadow);
    }
};

// Adds no mappings of its own, so its tables show exactly what the base document contributes.
class PlainDocument : public ServerObjectDocument
{
};

class RefusingDocument : public ServerObjectDocument
{
public:
    // Makes this document refuse replacement: IsNewer gives false when such an object is its
    // argument, whatever the update times are.
    bool DisableOverwriteCache() const override { return true; }
};

JsonTable Parse(const std::string& json)
{
    return JSON::JsonDecode(json).AsTable();
}

// Starts from a new document on every call, so members not named in the text still have their
// defaults. The true argument has the whole table parsed at once, with no later Populate call
// needed.
std::shared_ptr<ModelDocument> FromJson(const std::string& json)
{
    auto document = MakeServerObject<ModelDocument>();
    document->ParseResponse(Parse(json), true);
    return document;
}

} // namespace

TEST(ServerObjectModelTest, MappingTableListsInheritedKeysFirstAndKeepsTheFirstMappingOfAKey)
{
    // The object itself is dropped at once. It is created so that the mapping table of its type
    // exists before the static lookups below ask for it.
    MakeServerObject<ModelDocument>();
    const std::vector<std::string> keys = ServerObjectMappings::GetKeys(std::type_index(typeid(ModelDocument)));
    const std::vector<std::string> expected = {"object_id", "object_type", "deleted_on", "created_on", "updated_on",
                                               "flag", "count", "big", "ratio", "name", "raw", "tags", "grid", "parts",
                                               "scores", "lists", "nested", "parts_by_id", "main"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(ServerObjectMappings::GetUploadable(std::type_index(typeid(ModelDocument)), "name"));
    EXPECT_FALSE(ServerObjectMappings::GetUploadable(std::type_index(typeid(ModelDocument)), "count"));
    // Nested classes get their tables when the outer one is built.
    EXPECT_EQ(ServerObjectMappings::GetKeys(std::type_index(typeid(ModelPart))),
              (std::vector<std::string>{"label", "weight"}));

    auto document = FromJson(R"({"count": 5})");
    EXPECT_EQ(document->count, 5);
    EXPECT_EQ(document->shadow, -7);
}

// One row per member and JSON value: what the member holds after parsing it into a fresh document.
TEST(ServerObjectModelTest, ScalarMembersTakeTheirOwnKindAndTheFixedNumericConversions)
{
    struct Case
    {
        const char* json;
        int32_t count;
        int64_t big;
        float ratio;
        bool flag;
        ServerString name;
    };
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The notation also matters
    // for size: the integer 2147483648 is refused and count stays 0, while 1e12 is read as a float
    // and clamps to 2147483647.
    const Case cases[] = {
        {R"({"count": 2.9, "ratio": 3})", 2, 0, 3.0f, false, std::nullopt},
        {R"({"count": -2.9})", -2, 0, 0.0f, false, std::nullopt},
        // Beyond 32 bits the reader gives a 64-bit integer, which 32-bit and float members refuse.
        {R"({"count": 2147483648, "ratio": 2147483648, "big": 2147483648})", 0, 2147483648LL, 0.0f, false, std::nullopt},
        {R"({"count": 1e12, "big": 2.5})", std::numeric_limits<int32_t>::max(), 2, 0.0f, false, std::nullopt},
        // A float beyond the 64-bit range clamps to it.
        {R"({"big": 1.0e30})", 0, 0, 0.0f, false, std::nullopt},
        {R"({"big": -1.0e30})", 0, 0, 0.0f, false, std::nullopt},
        // Texts, booleans and numbers never convert into each other.
        {R"({"count": "12", "flag": 1, "name": 5})", 0, 0, 0.0f, false, std::nullopt},
        {R"({"flag": true, "name": "Zed", "count": null})", 0, 0, 0.0f, true, std::string("Zed")},
    };
    for (const Case& c : cases)
    {
        // Adds the JSON text of the row to a failure message, since all rows share the same
        // expectations.
        SCOPED_TRACE(c.json);
        auto document = FromJson(c.json);
        EXPECT_EQ(document->count, c.count);
        EXPECT_EQ(document->ratio, c.ratio);
        EXPECT_EQ(document->flag, c.flag);
        EXPECT_EQ(document->name, c.name);
        // For the two rows with 1.0e30 the big value in the table is not used; the limit is chosen
        // here. The search also matches inside "-1.0e30", so a second search decides the sign.
        if (std::string(c.json).find("1.0e30") != std::string::npos)
        {
            const bool negative = std::string(c.json).find("-1.0e30") != std::string::npos;
            EXPECT_EQ(document->big, negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max());
        }
        else
        {
            EXPECT_EQ(document->big, c.big);
        }
    }
}

// One document holds good and bad items side by side. Arrays keep a place for an item they cannot
// convert, whereas a map of numbers drops such an entry.
TEST(ServerObjectModelTest, ContainersFollowTheirOwnRules)
{
    auto document = FromJson(R"({
        "raw": {"a": 1},
        "tags": ["x", null, 3],
        "grid": [[1, 2], [], [3]],
        "parts": [{"label": "p0", "weight": 4}, "junk"],
        "scores": {"one": 1, "none": null, "float": 2.7, "text": "x"},
        "lists": {"empty": [], "full": [1, 2]},
        "nested": {"outer": {"inner": 3}},
        "parts_by_id": {"k": {"label": "kid"}},
        "main": {"label": "m", "weight": 9}
    })");
    ASSERT_TRUE(document->raw.IsTable());
    EXPECT_EQ(document->raw["a"].AsInt(), 1);
    // ASSERT ends the test here if the array is absent, because the next line dereferences the
    // optional. The later size checks protect the indexing in the same way.
    ASSERT_TRUE(document->tags);
    // The number 3 is not turned into text. It becomes an empty item just like the null, so the
    // list still has three items.
    EXPECT_EQ(*document->tags, (std::vector<ServerString>{std::string("x"), std::nullopt, std::nullopt}));
    ASSERT_TRUE(document->grid);
    ASSERT_EQ(document->grid->size(), 3u);
    EXPECT_EQ((*document->grid)[0], (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE((*document->grid)[1]) << "an empty inner array stays absent";
    ASSERT_TRUE(document->parts);
    ASSERT_EQ(document->parts->size(), 2u);
    EXPECT_EQ((*document->parts)[0]->label, std::string("p0"));
    EXPECT_EQ((*document->parts)[0]->weight, 4);
    EXPECT_FALSE((*document->parts)[1]) << "an item that is no object gives no element";
    // Of four entries two remain: null and "x" give no entry at all instead of a 0, and 2.7 is cut
    // to 2.
    EXPECT_EQ(document->scores, (std::map<std::string, int32_t>{{"one", 1}, {"float", 2}}));
    ASSERT_EQ(document->lists.count("empty"), 1u);
    // An absent optional would not compare equal to an empty vector, so this proves that the array
    // is present. An empty row of grid behaves the opposite way.
    EXPECT_EQ(document->lists.at("empty"), std::vector<int32_t>()) << "an empty array as a map value is an empty array";
    EXPECT_EQ(document->lists.at("full"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(document->nested.at("outer").at("inner"), 3);
    EXPECT_EQ(document->partsById.at("k")->label, std::string("kid"));
    ASSERT_TRUE(document->main);
    EXPECT_EQ(document->main->weight, 9);

    // A second parse replaces map entries under present keys and keeps the others.
    document->ParseResponse(Parse(R"({"scores": {"one": 10}, "parts_by_id": {"k": {"weight": 2}}})"), true);
    EXPECT_EQ(document->scores, (std::map<std::string, int32_t>{{"one", 10}, {"float", 2}}));
    // The new text gives only a weight for this part, yet the label from the first parse is still
    // there: the contents of an entry are merged, not reset.
    EXPECT_EQ(document->partsById.at("k")->label, std::string("kid"));
    EXPECT_EQ(document->partsById.at("k")->weight, 2);
}

// A value of the wrong kind is handled by the member's type: an object given for an array leaves
// it absent, an array given for a map leaves the map empty, and text given for a nested object
// still creates one with defaults.
TEST(ServerObjectModelTest, WrongContainerKindsCountAsEmpty)
{
    auto fresh = FromJson(R"({"tags": [], "main": "text", "parts": {"a": 1}, "scores": [1]})");
    EXPECT_FALSE(fresh->tags) << "an empty JSON array leaves a fresh array absent";
    ASSERT_TRUE(fresh->main) << "a non-object value still leaves a default nested object";
    EXPECT_FALSE(fresh->main->label);
    EXPECT_FALSE(fresh->parts);
    EXPECT_TRUE(fresh->scores.empty());
}

TEST(ServerObjectModelTest, GeneratedTablesHoldEveryMappedKeyOrOnlyTheUploadableOnes)
{
    auto fresh = MakeServerObject<PlainDocument>();
    const JsonTable table = fresh->GenerateHashTable(false);
    ASSERT_EQ(table.Size(), 5u);
    EXPECT_TRUE(table.Get("object_id").IsNull());
    EXPECT_TRUE(table.Get("object_type").IsNull());
    // Unset texts are written as null, but the unset update time is written as the number 0.
    EXPECT_EQ(table.Get("updated_on").AsLong(-1), 0);
    // None of the five base keys is uploadable, so nothing is left for a document without mappings
    // of its own.
    EXPECT_TRUE(fresh->GenerateHashTable(true).Empty());

    auto document = FromJson(R"({"object_id": "d1", "name": "n", "count": 3, "parts": [{"label": "a", "weight": 1}],
                                 "scores": {"s": 1}, "main": {"weight": 2}})");
    const JsonTable uploadable = document->GenerateHashTable(true);
    // The filter applies at both levels. The parts array is dropped although weight is uploadable
    // inside a part, because parts itself is not; main passes and then writes its own weight. The
    // text also fixes the member order, which follows the mapping.
    EXPECT_EQ(JSON::JsonEncode(JsonValue(uploadable)).value(), R"({"name":"n", "main":{"weight":2}})");

    // Round trip: a copy parsed from the full table equals the original in every mapped field.
    auto copy = MakeServerObject<ModelDocument>();
    // Clone fills the copy from another document. The comparison goes through the full tables, so
    // it covers nested parts and maps by content and not by pointer.
    copy->Clone(*document);
    EXPECT_EQ(copy->GenerateHashTable(false), document->GenerateHashTable(false));
    EXPECT_TRUE(document->GenerateHashTable(false).Get("tags").IsNull()) << "an absent array is written as null";
}

TEST(ServerObjectModelTest, DeferredParseReadsTheDocumentKeysFirstAndTheRestOnFirstUse)
{
    auto document = MakeServerObject<ModelDocument>();
    // With false only the base document keys are read now. The update time is thus known while
    // count still shows its default 0, and Populate brings in the rest, here count 4.
    document->ParseResponse(Parse(R"({"object_id": "d2", "updated_on": 99, "count": 4})"), false);
    EXPECT_EQ(document->objectID, std::string("d2"));
    EXPECT_EQ(document->updatedOn, 99);
    EXPECT_EQ(document->count, 0);
    EXPECT_FALSE(document->IsPopulated());
    document->Populate();
    EXPECT_EQ(document->count, 4);
    EXPECT_TRUE(document->IsPopulated());
}

// Newer means strictly greater: 101 beats 100, but equal times do not count, so a document with
// the same time does not replace the one held.
TEST(ServerObjectModelTest, NewerTestComparesUpdateTimes)
{
    auto older = FromJson(R"({"updated_on": 100})");
    auto same = FromJson(R"({"updated_on": 100})");
    auto newer = FromJson(R"({"updated_on": 101})");
    auto refusing = MakeServerObject<RefusingDocument>();
    EXPECT_TRUE(newer->IsNewer(older.get()));
    EXPECT_FALSE(same->IsNewer(older.get()));
    EXPECT_FALSE(older->IsNewer(newer.get()));
    EXPECT_TRUE(older->IsNewer(nullptr));
    EXPECT_TRUE(older->IsNewer(older->main.get())) << "something that is no document is always replaced";
    // The refusing document has update time 0, so 101 would win by time alone. The refusal of the
    // argument takes precedence.
    EXPECT_FALSE(newer->IsNewer(refusing.get()));
}

TEST(ServerObjectModelTest, FactoryKeepsTheFirstRegistrationOfAKey)
{
    // The order of these calls decides the results: the second one reuses a taken key and has no
    // effect, and the third gives an already registered type a second key.
    ServerObjectFactory::RegisterType<ModelDocument>("model_document");
    ServerObjectFactory::RegisterType<PlainDocument>("model_document");
    ServerObjectFactory::RegisterType<ModelDocument>("model_document_alias");
    EXPECT_TRUE(std::dynamic_pointer_cast<ModelDocument>(ServerObjectFactory::CreateInstance("model_document")));
    EXPECT_FALSE(ServerObjectFactory::CreateInstance("not_registered"));
    // A value with no object in it yields a null pointer, as an unknown key does, so callers have
    // to test the result.
    EXPECT_FALSE(ServerObjectFactory::CreateInstanceFor(JsonValue()));
    // The type is registered under two keys, and the lookup from type to key returns the one
    // registered first.
    EXPECT_EQ(ServerObjectFactory::GetObjectType<ModelDocument>(), std::string("model_document"));
    EXPECT_FALSE(ServerObjectFactory::GetObjectType<RefusingDocument>());

    auto made = MakeServerObject<ModelDocument>();
    // Gives the new object a local id and marks it as temporary. The object type expected below is
    // the registered key, so this part depends on the registrations above.
    made->Initialise("local-1");
    EXPECT_EQ(made->objectID, std::string("local-1"));
    EXPECT_TRUE(made->isTempObject);
    EXPECT_EQ(made->objectType, std::string("model_document"));
}

// The parser tries the members in the order of the mapping first (as the program writes them)
// and looks a key up otherwise: any order, extra members and missing ones give the same object.
TEST(ServerObjectModelTest, MembersParseAlikeInAnyOrder)
{
    // The second text of each pair is raw JSON, so strings bring their own quotes. The entries are
    // listed in mapping order, which makes ascending indexes the order the program itself writes.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"object_id", R"("d1")"}, {"updated_on", "5"}, {"flag", "true"}, {"count", "3"}, {"ratio", "0.5"},
        {"name", R"("n")"},       {"tags", R"(["a", null])"}, {"scores", R"({"s": 1})"}, {"main", R"({"label": "m"})"}};
    // Builds a JSON object from member indexes. The closing "end" member takes up the last comma,
    // so order {3} gives {"count": 3, "end": null}. With extra set, an unknown member goes before
    // each real one, so every lookup has to get past it.
    auto text = [&](const std::vector<size_t>& order, bool extra)
    {
        std::string json = "{";
        for (size_t position : order)
        {
            if (extra)
            {
                json += R"("unknown_)" + std::to_string(position) + R"(": 1, )";
            }
            json += "\"" + members[position].first + "\": " + members[position].second + ", ";
        }
        return json + R"("end": null})";
    };
    std::vector<size_t> inOrder(members.size());
    for (size_t i = 0; i < inOrder.size(); ++i)
    {
        inOrder[i] = i;
    }
    const JsonTable expected = FromJson(text(inOrder, false))->GenerateHashTable(false);
    // Makes sure the reference really holds parsed values. If nothing were read, all the tables
    // compared below could be equal and the loop would prove nothing.
    EXPECT_EQ(expected.Get("name").AsString(), "n");
    EXPECT_EQ(expected.Get("count").AsInt(), 3);

    std::vector<size_t> reversed(inOrder.rbegin(), inOrder.rend());
    // Starts in the middle at ratio, runs to main and then jumps back to object_id, so the
    // expected position has to recover once.
    std::vector<size_t> halves = {4, 5, 6, 7, 8, 0, 1, 2, 3};
    // Swaps neighbours in three places, for example count before flag, so short detours alternate
    // with stretches in the expected order.
    std::vector<size_t> withGap = {0, 1, 3, 2, 4, 6, 5, 8, 7};
    for (const auto& order : {inOrder, reversed, halves, withGap})
    {
        for (bool extra : {false, true})
        {
            EXPECT_EQ(FromJson(text(order, extra))->GenerateHashTable(false), expected) << text(order, extra);
        }
    }
    // A member left out keeps its default.
    std::vector<size_t> withoutCount = {0, 1, 2, 4, 5, 6, 7, 8};
    // Index 3, count, is missing from the order. The name check after it shows that the gap does
    // not stop later members from being read.
    EXPECT_EQ(FromJson(text(withoutCount, false))->count, 0);
    EXPECT_EQ(FromJson(text(withoutCount, false))->name, "n");
}
