/*
 * Checks that a first start with no backend to reach still gets its settings, levels and palettes
 * from the packaged snapshot. The fixture points the client at an address where nothing listens
 * and puts the snapshot in place before the test first asks for the client. The single test then
 * reads the settings, requests levels and palettes with their helper documents, and compares what
 * comes back with the content documents on disk. Because the expected values are read from those
 * documents, editing the content does not break the test. At the end it lets time pass and checks
 * that no call went out and no error came back.
 */
#include "backend/BackendFixture.h"

#include "backend/CacheSearchCriteria.h"
#include "game/ContentDocuments.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServer.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteOrder.h"
#include "game/requests/ZorblitRequests.h"
#include "platform/Assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr const char* SPIRAL = "spiral";
// Nothing listens here: a request that did go out would fail.
constexpr const char* UNREACHABLE = "https://127.0.0.1:9/";

// Gives the number of hits a cache search on the same key and value should return. Each element is
// read as a table, so the list must hold whole documents. An empty list gives 0.
size_t CountWith(const JsonList& documents, const std::string& key, const std::string& value)
{
    return static_cast<size_t>(std::count_if(documents.begin(), documents.end(), [&](const JsonValue& document)
                                             { return document.AsTable().Get(key).AsString() == value; }));
}

// A first start: a fresh data folder, no player, no backend to reach, and the packaged
// snapshot the build made from content/documents (made here the same way when the assets were
// not built).
class PackagedSnapshotTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The addresses are set after the base SetUp, so nothing it does to them can win, and
        // before the test first asks for the client.
        Grovik::Server::SetEnvironmentAddresses(UNREACHABLE, UNREACHABLE);
        m_assets = std::make_unique<PackagedSnapshotAssets>();
    }

    void TearDown() override
    {
        // The snapshot is released last, in the reverse of SetUp, so it is still in place while
        // the base class tears down.
        BackendFixture::TearDown();
        m_assets.reset();
    }

    std::unique_ptr<PackagedSnapshotAssets> m_assets;
};

TEST_F(PackagedSnapshotTest, FirstStartAnswersSettingsLevelsAndPalettesOffline)
{
    // With no cache file in the data folder and no player, whatever is answered below can't be
    // left over from an earlier run.
    ASSERT_FALSE(std::filesystem::exists(m_folder->Path() / "grovik_cache.dat.gz1"));
    ZorblitServer* client = ZorblitServer::Instance();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->GetAuthDetails().authPlayerId.empty());

    // Settings: the packaged document is taken inside the first read, game blocks included.
    ZorblitGameSettingsManager* settingsManager = ZorblitGameSettingsManager::Instance();
    ASSERT_NE(settingsManager, nullptr);
    std::shared_ptr<ZorblitGameSettings> settings = settingsManager->GetGameSettings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settingsManager->HasSettings());
    EXPECT_EQ(settings->objectID, Grovik::ServerString("settings"));
    const JsonTable packaged = ReadContentDocuments("settings.json").at(0).AsTable();
    ASSERT_TRUE(settings->gameplaySettings);
    ASSERT_TRUE(settings->levelSettings);
    ASSERT_TRUE(settings->cameraSettings);
    // The expected numbers come from the packaged document itself, so this checks that the nested
    // blocks were parsed, not what they are tuned to.
    EXPECT_FLOAT_EQ(settings->gameplaySettings->ballSmashSpeed,
                    packaged.Get("gameplaySettings").AsTable().Get("ballSmashSpeed").AsFloat());
    EXPECT_EQ(settings->levelSettings->excessLevelsNumHoopsSpiral,
              packaged.Get("levelSettings").AsTable().Get("excessLevelsNumHoopsSpiral").AsInt(-1));

    // Levels of the category, with its level order and chunks beside them.
    ZorblitRequest::LevelRequest::GetLevelOptions levelOptions(SPIRAL);
    // The hits go by category_id, but the chunks name their category in level_category_id. A
    // filter on the wrong field would miss the chunk count checked further down.
    levelOptions.cacheTimeOut = 5000;
    auto levelHits = std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<Level>());
    levelHits->fieldData["category_id"] = SPIRAL;
    Grovik::CacheSearchCriteria orders = Grovik::CacheSearchCriteria::Of<GrovikObjects::LevelOrder>();
    orders.fieldData["category_id"] = SPIRAL;
    Grovik::CacheSearchCriteria chunks = Grovik::CacheSearchCriteria::Of<LevelChunk>();
    chunks.fieldData["level_category_id"] = SPIRAL;
    CallbackLog levels;
    ZorblitRequest::LevelRequest::GetLevels(levelOptions, levelHits, {orders, chunks}, levels.Error(),
                                            levels.Finished(), levels.Cache());

    // Palettes with their order.
    Grovik::BaseOptions paletteOptions;
    paletteOptions.cacheTimeOut = 5000;
    auto paletteHits =
        std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<ZorblitServerObject::Palette>());
    CallbackLog palettes;
    ZorblitRequest::PaletteRequest::GetPalettes(paletteOptions, paletteHits,
                                                {Grovik::CacheSearchCriteria::Of<GrovikObjects::PaletteOrder>()},
                                                palettes.Error(), palettes.Finished(), palettes.Cache());

    // Both answered at once from the cache.
    ASSERT_EQ(levels.cached.size() + levels.finished.size(), 1u);
    ASSERT_EQ(palettes.cached.size() + palettes.finished.size(), 1u);
    // The sum of 1 asserted above makes front() valid on whichever list is picked.
    const auto& levelView = levels.cached.empty() ? levels.finished.front() : levels.cached.front();
    const auto& paletteView = palettes.cached.empty() ? palettes.finished.front() : palettes.cached.front();

    const JsonList levelDocuments = ReadContentDocuments("levels.json");
    const JsonList chunkDocuments = ReadContentDocuments("level_chunks.json");
    EXPECT_EQ(static_cast<size_t>(levelView->GetHitIDs().size()), CountWith(levelDocuments, "category_id", SPIRAL));
    // The ids alone could match while a document is absent or of another type, so each one is also
    // fetched as its own type.
    for (const std::string& id : levelView->GetHitIDs())
    {
        EXPECT_TRUE(levelView->GetHit<Level>(id)) << id;
    }
    const auto levelOrders = levelView->GetHelperObjects<GrovikObjects::LevelOrder>();
    ASSERT_EQ(levelOrders.size(), 1u);
    EXPECT_EQ(levelOrders.front()->objectID,
              Grovik::ServerString(ReadContentDocuments("level_order.json").at(0).AsTable().Get("object_id").AsString()));
    EXPECT_EQ(levelView->GetHelperObjects<LevelChunk>().size(), CountWith(chunkDocuments, "level_category_id", SPIRAL));

    EXPECT_EQ(static_cast<size_t>(paletteView->GetHitIDs().size()), ReadContentDocuments("palettes.json").size());
    for (const std::string& id : paletteView->GetHitIDs())
    {
        EXPECT_TRUE(paletteView->GetHit<ZorblitServerObject::Palette>(id)) << id;
    }
    EXPECT_EQ(paletteView->GetHelperObjects<GrovikObjects::PaletteOrder>().size(), 1u);

    // Running on offline: nothing goes out, nothing fails, and the document stays.
    PumpFor(3.0, 0.1);
    EXPECT_EQ(TotalCalls(), 0u);
    EXPECT_TRUE(levels.errors.empty());
    EXPECT_TRUE(palettes.errors.empty());
    // This compares pointers: the settings must still be the very same object, not an equal one
    // parsed again.
    EXPECT_EQ(settingsManager->GetGameSettings(), settings);
    // The cached copy does not end the fetch: until a player exists no read asks again.
    EXPECT_TRUE(settingsManager->IsRequestSent());
}

} // namespace
