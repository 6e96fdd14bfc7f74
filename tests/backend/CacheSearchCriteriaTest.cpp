// A search compares only the fields it is asked about; its answers must be those of comparing
// the documents' whole generated tables, for every kind of member under the key, for documents
// not populated yet, and across documents of several classes one after another.
#include "backend/CacheSearchCriteria.h"
#include "backend/ServerCache.h"
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using Grovik::CacheSearchCriteria;
using Grovik::MakeServerObject;
using Grovik::ServerObjectBase;
using Grovik::ServerObjectDocument;
using Grovik::ServerString;

namespace
{

// Not a document but a plain nested object: as a member it does not generate a text, so a
// criterion under its key finds nothing to equal.
class SearchPart : public ServerObjectBase
{
public:
    ServerString label;

protected:
    void AddMappings() override { AddMapping("label", &SearchPart::label); }
};

// Mixes the kinds of member a criterion can name: texts, a number, a free JSON value, an optional
// list and a nested object.
class SearchLevel : public ServerObjectDocument
{
public:
    ServerString categoryId;
    ServerString name;
    int32_t index = 0;
    JsonValue raw;
    std::optional<std::vector<ServerString>> tags;
    std::shared_ptr<SearchPart> part;

protected:
    void AddMappings() override
    {
        // The base mappings come along as well; one of the criteria searches by object_id, which
        // this class does not map itself.
        ServerObjectDocument::AddMappings();
        AddMapping("category_id", &SearchLevel::categoryId);
        AddMapping("name", &SearchLevel::name);
        AddMapping("index", &SearchLevel::index);
        AddMapping("raw", &SearchLevel::raw);
        AddMapping("tags", &SearchLevel::tags);
        AddMapping("part", &SearchLevel::part);
    }
};

// Adds no member, so it differs from SearchLevel by type alone and puts the type check of a search
// to the test.
class SearchSpecialLevel : public SearchLevel
{
};

// Maps the same category_id key as SearchLevel, but to a member of a sibling class. A search that
// carried a member over from the document before it would read the wrong place here.
class SearchPalette : public ServerObjectDocument
{
public:
    ServerString categoryId;

protected:
    void AddMappings() override
    {
        ServerObjectDocument::AddMappings();
        AddMapping("category_id", &SearchPalette::categoryId);
    }
};

// The id is set on the decoded table, so the JSON texts need not hold it. With populate false the
// document is left unpopulated, and a later comparison has to fill it.
template <class T>
std::shared_ptr<ServerObjectDocument> Make(const std::string& id, const std::string& json, bool populate)
{
    auto document = MakeServerObject<T>();
    JsonTable table = JSON::JsonDecode(json).AsTable();
    table.Set("object_id", JsonValue(id));
    document->ParseResponse(JsonValue(table), populate);
    return document;
}

// The same documents every time it is called, in one order: classes alternate, and some are
// parsed without populating.
std::vector<std::shared_ptr<ServerObjectDocument>> Documents()
{
    // Positions matter to the code below: 1 is l2, whose raw member is set afterwards, and 4 is
    // l3, which is not populated. Among the edge cases, l4 has a number as its category, l5 a null
    // with the searched text only in its list and part, s2 no category at all and l6 an empty one.
    std::vector<std::shared_ptr<ServerObjectDocument>> documents = {
        Make<SearchLevel>("l1", R"({"category_id":"spiral", "name":"One", "index":3})", true),
        Make<SearchLevel>("l2", R"({"category_id":"chunk", "name":"One"})", true),
        Make<SearchSpecialLevel>("s1", R"({"category_id":"spiral", "name":"Two"})", true),
        Make<SearchPalette>("p1", R"({"category_id":"spiral"})", true),
        Make<SearchLevel>("l3", R"({"category_id":"spiral", "name":"Three"})", false),
        Make<SearchLevel>("l4", R"({"category_id":7, "name":""})", true),
        Make<SearchLevel>("l5", R"({"category_id":null, "tags":["spiral"], "part":{"label":"spiral"}})", true),
        Make<SearchSpecialLevel>("s2", R"({"name":"Two"})", false),
        Make<SearchLevel>("l6", R"({"category_id":"", "name":"One"})", true),
        Make<SearchPalette>("p2", R"({"category_id":"chunk"})", false),
    };
    // A raw member set by the program to a text generates that text.
    std::static_pointer_cast<SearchLevel>(documents[1])->raw = JsonValue("spiral");
    return documents;
}

// Comparing the whole generated table, as the search is defined.
bool MatchesByTable(const CacheSearchCriteria& criteria, ServerObjectDocument& document)
{
    if (!criteria.IsOfType(document))
    {
        return false;
    }
    const JsonTable table = document.GenerateHashTable(false);
    // A missing key, a value that is no text and a different text all fail the match. With no
    // fields the loop does nothing and the type alone decides.
    for (const auto& [key, expected] : criteria.fieldData)
    {
        const JsonValue* value = table.Find(key);
        const std::string* text = value != nullptr ? value->TryString() : nullptr;
        if (text == nullptr || *text != expected)
        {
            return false;
        }
    }
    return true;
}

template <class T>
CacheSearchCriteria Criteria(std::map<std::string, std::string> fields)
{
    CacheSearchCriteria criteria = CacheSearchCriteria::Of<T>();
    criteria.fieldData = std::move(fields);
    return criteria;
}

std::vector<CacheSearchCriteria> AllCriteria()
{
    // For spiral and Two together only s1 holds both texts: l1 and l3 fail on the name, and s2 has
    // no category_id. The entries for index, tags and part ask for a text where the member is a
    // number, a list or an object.
    return {
        Criteria<SearchLevel>({{"category_id", "spiral"}}),
        Criteria<SearchLevel>({{"category_id", ""}}),
        Criteria<SearchLevel>({{"category_id", "spiral"}, {"name", "Two"}}),
        Criteria<SearchLevel>({{"name", "One"}}),
        Criteria<SearchLevel>({{"name", ""}}),
        Criteria<SearchLevel>({{"index", "3"}}),
        Criteria<SearchLevel>({{"raw", "spiral"}}),
        Criteria<SearchLevel>({{"tags", "spiral"}}),
        Criteria<SearchLevel>({{"part", "spiral"}}),
        Criteria<SearchLevel>({{"object_id", "l3"}}),
        Criteria<SearchLevel>({{"not_mapped", "spiral"}}),
        Criteria<SearchLevel>({}),
        Criteria<SearchSpecialLevel>({{"name", "Two"}}),
        Criteria<SearchSpecialLevel>({}),
        Criteria<SearchPalette>({{"category_id", "spiral"}}),
        Criteria<ServerObjectDocument>({{"category_id", "spiral"}}),
    };
}

std::vector<std::string> Ids(const std::vector<std::shared_ptr<ServerObjectDocument>>& documents)
{
    std::vector<std::string> ids;
    for (const auto& document : documents)
    {
        ids.push_back(document->objectID.value_or("?"));
    }
    return ids;
}

} // namespace

TEST(CacheSearchCriteriaTest, AnswersAreThoseOfTheGeneratedTables)
{
    for (const CacheSearchCriteria& criteria : AllCriteria())
    {
        // Separate documents for each side: comparing populates them.
        std::vector<std::shared_ptr<ServerObjectDocument>> scanned = Documents();
        std::vector<std::shared_ptr<ServerObjectDocument>> tabled = Documents();
        // One scan serves all ten documents, so anything it keeps from one class meets the next
        // class in the same run. The criteria's own Matches is tried on a third fresh set below.
        CacheSearchCriteria::Scan scan(criteria);
        std::vector<std::string> expected;
        std::vector<std::string> got;
        std::vector<std::string> single;
        for (size_t i = 0; i < scanned.size(); ++i)
        {
            if (MatchesByTable(criteria, *tabled[i]))
            {
                expected.push_back(*tabled[i]->objectID);
            }
            if (scan.Matches(*scanned[i]))
            {
                got.push_back(*scanned[i]->objectID);
            }
        }
        for (const auto& document : Documents())
        {
            if (criteria.Matches(*document))
            {
                single.push_back(*document->objectID);
            }
        }
        // The label names just the first key; an empty map is handled apart because its begin()
        // must not be dereferenced.
        const std::string what = criteria.fieldData.empty() ? "(no fields)" : criteria.fieldData.begin()->first;
        EXPECT_EQ(got, expected) << what;
        EXPECT_EQ(single, expected) << what;
    }
}

TEST(CacheSearchCriteriaTest, TheCacheAnswersInMapOrderAndPopulatesWhatItCompares)
{
    auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
    std::vector<std::shared_ptr<ServerObjectDocument>> documents = Documents();
    for (const auto& document : documents)
    {
        cache->SetObject(*document->objectID, document);
    }
    // The expected answers come from a set outside the cache, so generating their tables cannot
    // populate the cached documents.
    std::vector<std::shared_ptr<ServerObjectDocument>> tabled = Documents();
    for (const CacheSearchCriteria& criteria : AllCriteria())
    {
        std::vector<std::string> expected;
        for (const auto& document : tabled)
        {
            if (MatchesByTable(criteria, *document))
            {
                expected.push_back(*document->objectID);
            }
        }
        // The order counts too: Documents() lists s1 before l3, which is not the order of the ids,
        // so answers have to come in the order the objects were set.
        EXPECT_EQ(Ids(cache->SearchCache(criteria)), expected);
    }
    // The deferred level was compared by its fields, so it is populated now.
    EXPECT_TRUE(documents[4]->IsPopulated());
    // The cache was given these same pointers, so what a search populates shows in the local list.
    // The name comes from the JSON that was parsed with populate false.
    EXPECT_EQ(*std::static_pointer_cast<SearchLevel>(documents[4])->name, "Three");
}
