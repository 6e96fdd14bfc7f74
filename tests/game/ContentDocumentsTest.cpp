/*
 * Loads the packaged JSON documents through the server object registry and checks that they
 * survive a round trip, refer to each other by valid ids and keep their values within set ranges.
 * The registry has to be filled before anything is loaded, because each document picks its class
 * by its own object_type. Loaded documents are held in maps keyed by object id, which the tests
 * then use to resolve the ids named by levels and orders. The last two tests work without the
 * content files, on small inline JSON and on the registry itself.
 */
#include "game/ContentDocuments.h"
#include "game/ZorblitServerObjects.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteOrder.h"
#include "game/settings/ZorblitGameSettings.h"

#include "backend/objects/ServerObjectFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

using Grovik::ServerObjectDocument;
using Grovik::ServerObjectFactory;

namespace
{

class PackagedContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Load creates its objects through the registry, so both groups of types have to be in
        // place before a test body runs.
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
    }

    // Builds every document of a file through the type registry, as a reply would, and checks
    // that writing it back gives the source (so every key is known and of the right kind).
    template <class T>
    std::map<std::string, std::shared_ptr<T>> Load(const std::string& fileName, const char* objectType)
    {
        // Load returns a value, so it can only use the non-fatal EXPECT checks: a failure is
        // recorded and the caller still gets the documents that could be built.
        std::map<std::string, std::shared_ptr<T>> documents;
        for (const JsonValue& source : ReadContentDocuments(fileName))
        {
            EXPECT_EQ(source["object_type"].AsString(), objectType) << fileName;
            std::shared_ptr<ServerObjectDocument> built = ServerObjectFactory::CreateInstanceFor(source["object_type"]);
            auto typed = std::dynamic_pointer_cast<T>(built);
            // The cast gives null when the registry built nothing or built another class. That
            // document is skipped, so the ones after it are still checked.
            if (typed == nullptr)
            {
                ADD_FAILURE() << fileName << ": " << source["object_type"].AsString() << " builds no " << typeid(T).name();
                continue;
            }
            typed->ParseResponse(source, true);
            // The lenient comparison accepts an empty source array written back as null, and a key
            // absent from the source written back as null or an empty table. Other differences
            // count: a source key that is not written back gives "$.key (missing)", and an added
            // key holding 0 gives "$.key (unexpected)".
            EXPECT_EQ(FirstDifference(source, JsonValue(typed->GenerateHashTable(false)), true), "")
                << fileName << " " << source["object_id"].AsString();
            EXPECT_TRUE(typed->objectID.has_value());
            // emplace keeps the first document of an id and reports false for a second. A document
            // without an id is filed under the empty string.
            EXPECT_TRUE(documents.emplace(typed->objectID.value_or(""), typed).second)
                << "duplicate id " << typed->objectID.value_or("");
        }
        return documents;
    }
};

} // namespace

TEST_F(PackagedContent, LevelsChunksAndOrderParseAndReferToEachOther)
{
    auto levels = Load<Level>("levels.json", "zorblit_level");
    auto chunks = Load<LevelChunk>("level_chunks.json", "zorblit_level_chunk");
    auto orders = Load<GrovikObjects::LevelOrder>("level_order.json", "level_order");
    // These are exact counts, so adding or removing a level or chunk in the content means changing
    // them here too.
    EXPECT_EQ(levels.size(), 30u);
    EXPECT_EQ(chunks.size(), 48u);
    // Fatal, because the first order is dereferenced right below.
    ASSERT_EQ(orders.size(), 1u);

    const auto& order = *orders.begin()->second;
    EXPECT_EQ(order.categoryID, "spiral");
    ASSERT_TRUE(order.orderedLevelIDs);
    EXPECT_EQ(order.orderedLevelIDs->size(), levels.size());
    for (const auto& id : *order.orderedLevelIDs)
    {
        // An entry can be empty, so it is tested before it is dereferenced; an empty entry fails
        // like an unknown id.
        EXPECT_TRUE(id && levels.count(*id)) << "the order names a missing level";
    }

    for (const auto& [id, level] : levels)
    {
        EXPECT_EQ(level->categoryID, "spiral") << id;
        EXPECT_GT(level->numHoops, 0) << id;
        EXPECT_GE(level->patternChance, 0.0f) << id;
        EXPECT_LE(level->patternChance, 1.0f) << id;
        // A level either names its chunks or relies on its segment chances. An empty array in the
        // source also leaves chunks unset, so such a level must pass the chance check in the else
        // branch.
        if (level->chunks)
        {
            for (const auto& chunkId : *level->chunks)
            {
                EXPECT_TRUE(chunkId && chunks.count(*chunkId)) << id << " names a missing chunk";
            }
        }
        else
        {
            // Only the sum has to be positive: chances of 0, 0 and 0.5 pass, while three zeros
            // fail.
            EXPECT_GT(level->easySegmentChance + level->mediumSegmentChance + level->hardSegmentChance, 0.0f) << id;
        }
    }

    // Counts chunks by difficulty and by whether they are patterned; a pool's count starts at 0
    // when its key is first used.
    std::map<std::pair<int, bool>, int> pools;
    for (const auto& [id, chunk] : chunks)
    {
        EXPECT_EQ(chunk->levelCategoryID, "spiral") << id;
        EXPECT_TRUE(chunk->name.has_value()) << id;
        ASSERT_TRUE(chunk->hoops && !chunk->hoops->empty()) << id;
        for (const auto& hoop : *chunk->hoops)
        {
            ASSERT_TRUE(hoop) << id;
            EXPECT_GE(hoop->size, 1) << id;
            EXPECT_GT(hoop->rotateTime, 0.0f) << id;
        }
        ++pools[{chunk->difficulty, LevelChunkExtension::IsPatterned(*chunk)}];
    }
    // Six pools: easy, medium and hard, each patterned and random.
    EXPECT_EQ(pools.size(), 6u);
    // Six distinct keys with difficulties limited to 0, 1 and 2 mean that each difficulty occurs
    // both patterned and random. At least 6 chunks per pool takes up 36 of the 48, leaving 12 to
    // fall anywhere.
    for (const auto& [pool, count] : pools)
    {
        EXPECT_GE(pool.first, 0);
        EXPECT_LE(pool.first, 2);
        EXPECT_GE(count, 6);
    }
}

TEST_F(PackagedContent, PalettesAndTheirOrderParse)
{
    auto palettes = Load<ZorblitServerObject::Palette>("palettes.json", "palette");
    auto orders = Load<GrovikObjects::PaletteOrder>("palette_order.json", "palette_order");
    EXPECT_GE(palettes.size(), 6u);
    ASSERT_EQ(orders.size(), 1u);

    // regex_match has to cover the whole string, so "FF8800" passes but "#FF8800" and the
    // eight-digit "FF8800FF" do not.
    const std::regex hex("[0-9a-fA-F]{6}");
    int colorBlind = 0;
    for (const auto& [id, palette] : palettes)
    {
        // The loop goes over pointers to optional members, hence the double dereference below once
        // the value is known to be present.
        for (const auto* colour : {&palette->background, &palette->pole, &palette->smashable, &palette->solid})
        {
            ASSERT_TRUE(colour->has_value()) << id;
            EXPECT_TRUE(std::regex_match(**colour, hex)) << id << ": " << **colour;
        }
        colorBlind += palette->clientID == GrovikObjects::PaletteBase::COLOR_BLIND_CLIENT_ID ? 1 : 0;
    }
    // Exactly one palette may carry the colour-blind client id; none or two would fail.
    EXPECT_EQ(colorBlind, 1);

    const auto& order = *orders.begin()->second;
    ASSERT_TRUE(order.orderedPaletteIDs);
    EXPECT_EQ(order.orderedPaletteIDs->size(), palettes.size());
    for (const auto& id : *order.orderedPaletteIDs)
    {
        EXPECT_TRUE(id && palettes.count(*id)) << "the order names a missing palette";
    }
}

TEST_F(PackagedContent, SettingsDocumentCarriesEveryGameBlock)
{
    auto documents = Load<ZorblitGameSettings>("settings.json", "game");
    // Documents are keyed by object id, and this fatal check keeps the at() call below from
    // throwing.
    ASSERT_EQ(documents.count("settings"), 1u);
    const auto& settings = *documents.at("settings");

    ASSERT_TRUE(settings.levelSettings);
    EXPECT_EQ(settings.levelSettings->excessLevelsNumHoopsSpiral, 40);
    ASSERT_TRUE(settings.cameraSettings);
    EXPECT_TRUE(settings.cameraSettings->wideScreen && settings.cameraSettings->standarScreen &&
                settings.cameraSettings->longScreen);
    ASSERT_TRUE(settings.adSettingsAndroid);
    ASSERT_TRUE(settings.gameplaySettings);

    // The built-in gameplay a document without the block falls back to is the packaged one.
    auto builtIn = std::const_pointer_cast<ZorblitGameSettings::GameplaySettings>(
        ZorblitGameSettings::GameplaySettings::BuiltIn());
    // Both sides are written by the same method, so the comparison is strict here: an empty list
    // against null, or an extra null key, counts as a difference.
    EXPECT_EQ(FirstDifference(JsonValue(settings.gameplaySettings->GenerateHashTable(false)),
                              JsonValue(builtIn->GenerateHashTable(false)), false),
              "");
}

TEST(LevelDocuments, EdgeCases)
{
    auto level = Grovik::MakeServerObject<Level>();
    // The empty id array leaves chunks unset, while the override flag from the same document is
    // still read.
    level->ParseResponse(DecodeOrFail(R"({"override_client_ids": [], "chunkOverride": true, "max_hoops": 12})"), true);
    EXPECT_FALSE(level->chunks);
    EXPECT_TRUE(level->chunkOverride);

    struct Case
    {
        const char* json;
        bool patterned;
    };
    // The match is case-sensitive: "pattern" counts as patterned, while "Pattern", another
    // category or no category at all does not.
    for (const Case& c : {Case{R"({"category_id": "pattern"})", true}, Case{R"({"category_id": "Pattern"})", false},
                          Case{R"({"category_id": "random"})", false}, Case{R"({})", false}})
    {
        auto chunk = Grovik::MakeServerObject<LevelChunk>();
        chunk->ParseResponse(DecodeOrFail(c.json), true);
        EXPECT_EQ(LevelChunkExtension::IsPatterned(*chunk), c.patterned) << c.json;
    }

    auto chunk = Grovik::MakeServerObject<LevelChunk>();
    chunk->ParseResponse(
        DecodeOrFail(R"({"hoops": [{"smashable_area_size": 3, "rotation_interval": 2, "clockwise": true}, "bad"]})"), true);
    ASSERT_TRUE(chunk->hoops);
    // The bad item keeps its slot, so the list still has two entries and the positions of the
    // others do not shift.
    ASSERT_EQ(chunk->hoops->size(), 2u);
    ASSERT_TRUE((*chunk->hoops)[0]);
    EXPECT_EQ((*chunk->hoops)[0]->size, 3);
    EXPECT_FLOAT_EQ((*chunk->hoops)[0]->rotateTime, 2.0f);
    EXPECT_TRUE((*chunk->hoops)[0]->clockwise);
    // An item that is no table leaves no hoop, for level building to skip.
    EXPECT_FALSE((*chunk->hoops)[1]);
}

TEST(GameObjectTypes, RegistryBuildsTheGameClasses)
{
    // This test does not use the fixture, so it registers the types itself and can run alone.
    ZorblitServerObjects::RegisterFrameworkContentTypes();
    ZorblitServerObjects::RegisterGameTypes();
    EXPECT_NE(std::dynamic_pointer_cast<ZorblitGameSettings>(ServerObjectFactory::CreateInstance("game")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Level>(ServerObjectFactory::CreateInstance("zorblit_level")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<LevelChunk>(ServerObjectFactory::CreateInstance("zorblit_level_chunk")), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZorblitServerObject::Palette>(ServerObjectFactory::CreateInstance("palette")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<GrovikObjects::LevelOrder>(ServerObjectFactory::CreateInstance("level_order")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<GrovikObjects::PaletteOrder>(ServerObjectFactory::CreateInstance("palette_order")),
              nullptr);
    // The reverse lookup, from class to type name, has to agree with the names used for creation
    // above.
    EXPECT_EQ(ServerObjectFactory::GetObjectType<ZorblitGameSettings>(), "game");
    EXPECT_EQ(ServerObjectFactory::GetObjectType<Level>(), "zorblit_level");
}
