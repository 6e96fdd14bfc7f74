/*
 * Runs the game's save store, server client and start-up driver on the backend fixture and checks
 * that the game's subclasses become the singletons that framework code reaches through its base
 * classes. The first Instance call decides which class is created, so the order of those calls
 * matters in these tests, and an engine reset is needed before a singleton can be made anew. Log
 * lines of warning level and above are collected during each test, so that reported problems can
 * be checked for or ruled out.
 */
#include "backend/BackendFixture.h"

#include "backend/GrovikSaveDataManager.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/ZorblitBootstrap.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteOrder.h"
#include "game/settings/ZorblitGameSettings.h"
#include "platform/Log.h"

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

using Core::Utils::SaveDataManager;

namespace
{

// Keeps the store's own order, so comparing the result with an expected list checks the order of
// the buckets as well as their presence.
std::vector<std::string> BucketNames(const SaveDataManager& store)
{
    std::vector<std::string> names;
    for (const auto& bucket : store.GetBuckets())
    {
        names.push_back(bucket->GetBucketKey());
    }
    return names;
}

class GameBackendTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The callback captures this, so it must be removed before the fixture is destroyed. It is
        // added after the base set-up, which means that problems logged during that set-up are not
        // collected.
        m_listener = Platform::Log::AddListener(
            [this](Platform::LogLevel level, const std::string& line)
            {
                if (level >= Platform::LogLevel::Warning)
                {
                    m_problems.push_back(line);
                }
            });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the listener is gone before the base fixture is torn
        // down.
        Platform::Log::RemoveListener(m_listener);
        BackendFixture::TearDown();
    }

    // Looks for a part of a line, not the whole line. Lines below warning level are not in the
    // list, so a false answer says nothing about them.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_problems)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    uint64_t m_listener = 0;
    std::vector<std::string> m_problems;
};

TEST_F(GameBackendTest, GameStoreListsBackendBucketsThenTheFrameworksThenTheGames)
{
    // The framework's own list, as a plain store builds it.
    const std::vector<std::string> core = BucketNames(*SaveDataManager::Instance());
    ASSERT_FALSE(core.empty());
    EXPECT_EQ(core.front(), SaveDataManager::BUCKET_DEFAULT);

    // The plain store made above would otherwise remain the singleton, and the typed Instance call
    // would answer null.
    Platform::Engine::Get().Reset();
    ZorblitSaveManager* store = ZorblitSaveManager::Instance();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(SaveDataManager::Instance(), store);
    EXPECT_EQ(Grovik::GrovikSaveDataManager::Instance(), store);

    // The full order is three backend buckets, then the framework's list as read above, then the
    // two game buckets. Taking the middle part from the plain store keeps this test valid when the
    // framework's list changes.
    std::vector<std::string> expected = {"BUCKET_CROSS_PROMOTION", "ANALYTICS_UA_EVENTS_PROMOTION", "BUCKET_CLIENT_AB"};
    expected.insert(expected.end(), core.begin(), core.end());
    expected.push_back("BUCKET_PROGRESS");
    expected.push_back("BUCKET_GAMEPLAY");
    EXPECT_EQ(BucketNames(*store), expected);

    // The game's keys land in the game's buckets and survive a restart there.
    EXPECT_EQ(store->GetBucketForKey(Core::Utils::BucketProgress::HIGH_SCORE)->GetBucketKey(), "BUCKET_PROGRESS");
    EXPECT_EQ(store->GetBucketForKey(Core::Utils::BucketGameplay::FTUE_COMPLETE)->GetBucketKey(), "BUCKET_GAMEPLAY");
    EXPECT_EQ(store->GetBucketForKey(Core::Utils::BucketClientAB::AB_GROUP)->GetBucketKey(), "BUCKET_CLIENT_AB");
    SaveDataManager::SetInt(Core::Utils::BucketProgress::HIGH_SCORE, 4321);
    store->Save();
    Platform::Engine::Get().Reset();
    // The game's store is created again before the value is read, so 4321 has to come from what
    // Save wrote and not from memory.
    ASSERT_NE(ZorblitSaveManager::Instance(), nullptr);
    EXPECT_EQ(SaveDataManager::GetInt(Core::Utils::BucketProgress::HIGH_SCORE), 4321);
    EXPECT_TRUE(Platform::Preferences::Shared().HasKey("BUCKET_PROGRESS"));
}

TEST_F(GameBackendTest, TypedInstanceIsNullWhenTheFrameworksSingletonCameFirst)
{
    // Asking through the base class first creates the plain store. The typed call does not replace
    // an existing singleton of another class but answers null, and the server below follows the
    // same rule.
    ASSERT_NE(SaveDataManager::Instance(), nullptr);
    EXPECT_EQ(ZorblitSaveManager::Instance(), nullptr);
    ASSERT_NE(Grovik::Server::Instance(), nullptr);
    EXPECT_EQ(ZorblitServer::Instance(), nullptr);
}

TEST_F(GameBackendTest, GameClientRegistersTheGameTypesAndSendsItsGameId)
{
    ZorblitServer* client = ZorblitServer::Instance();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Grovik::Server::Instance(), client);

    struct Registered
    {
        const char* objectType;
        // type_index is used because type_info itself cannot be copied into a table or passed by
        // value.
        std::type_index type;
    };
    const Registered registered[] = {
        {"game", typeid(ZorblitGameSettings)},
        {"zorblit_level_chunk", typeid(LevelChunk)},
        {"zorblit_level", typeid(Level)},
        {"palette", typeid(ZorblitServerObject::Palette)},
        {"level_order", typeid(GrovikObjects::LevelOrder)},
        {"palette_order", typeid(GrovikObjects::PaletteOrder)},
    };
    for (const Registered& r : registered)
    {
        SCOPED_TRACE(r.objectType);
        ASSERT_TRUE(Grovik::ServerObjectFactory::IsRegistered(r.objectType));
        auto instance = Grovik::ServerObjectFactory::CreateInstance(r.objectType);
        ASSERT_TRUE(instance);
        // typeid on the dereferenced pointer gives the exact dynamic class, so a base class or a
        // further subclass would fail, where a dynamic_cast could let a subclass through.
        EXPECT_EQ(std::type_index(typeid(*instance)), r.type);
        EXPECT_EQ(Grovik::ServerObjectFactory::GetObjectType(r.type), std::optional<std::string>(r.objectType));
    }

    // A player-less installation: a new install identity with the game's id on every request.
    const Grovik::AuthDetails& identity = client->GetAuthDetails();
    EXPECT_EQ(identity.authGameId, "zorblit");
    EXPECT_EQ(identity.authGameEditionId, "android");
    EXPECT_FALSE(identity.authInstallId.empty());
    auto request = MakeRequest("bank");
    JsonTable payload = client->CreateAuthPayload(*request, client->CreateAuthURLPrefix("bank", std::nullopt, std::nullopt));
    EXPECT_EQ(payload.Get("game_id").AsString(), "zorblit");
    EXPECT_EQ(payload.Get("game_edition_id").AsString(), "android");
}

TEST_F(GameBackendTest, RequiredUpdatePausesTheQueueForTheRunAndIsReported)
{
    // The identity is stored before the client is created, so the game id check below covers an
    // installation that already has one.
    StoreIdentity();
    ZorblitServer* client = ZorblitServer::Instance();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetAuthDetails().authGameId, "zorblit");

    TestSupport::ContentReply reply = TestSupport::ContentReply::Ok();
    // Only the HTTP status is changed; the rest of the reply is the ordinary successful one.
    reply.httpStatus = Grovik::Server::VERSION_ERROR;
    s_live->Enqueue("GET", "bank", reply);
    CallbackLog log;
    Queue(MakeRequest("bank"), log);
    ASSERT_TRUE(PumpUntil([&] { return client->IsQueuePaused(); }));
    EXPECT_TRUE(Logged("Prefabs/Popups/ForceUpgradePopup"));

    CallbackLog later;
    Queue(MakeRequest("currencies"), later);
    // The second request is queued after the pause and given time to go out. The call count stays
    // at 1, for the bank request, and neither log receives an answer, so the request that met the
    // version error is not answered either.
    PumpFor(10.0, 0.5);
    EXPECT_TRUE(client->IsQueuePaused());
    EXPECT_EQ(s_live->CallCount(), 1u);
    EXPECT_EQ(log.Answers() + later.Answers(), 0u);
}

TEST_F(GameBackendTest, StartUpMakesTheGamesSubclassesTheSingletons)
{
    ZorblitBootstrap* driver = ZorblitBootstrap::CreateFirstScene();
    ASSERT_NE(driver, nullptr);
    Frames(3);

    // The singletons are read through the base classes first. Asking the game's class first could
    // create the instance itself and hide a start-up that made the wrong one or none.
    auto* server = dynamic_cast<ZorblitServer*>(Grovik::Server::Instance());
    EXPECT_NE(server, nullptr);
    EXPECT_EQ(ZorblitServer::Instance(), server);
    auto* store = dynamic_cast<ZorblitSaveManager*>(SaveDataManager::Instance());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ZorblitSaveManager::Instance(), store);
    // The game appends this bucket last, so finding it at the end shows that the game's list was
    // built.
    EXPECT_EQ(BucketNames(*store).back(), "BUCKET_GAMEPLAY");
    EXPECT_FALSE(Logged("Start-up step failed"));
}

} // namespace
