#include "backend/BackendFixture.h"

#include "backend/PlayerHandler.h"
#include "core/UseStatsManager.h"
#include "core/events/AdEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "game/ContentDocuments.h"
#include "game/GameSettingsManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServer.h"
#include "platform/Assets.h"
#include "platform/LocalNotificationScheduler.h"
#include "services/TextManager.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Core::Events::AdEvents;
using Grovik::Utils::GrovikEvents;

namespace
{

constexpr int64_t START = 1800000000000;
// One clock for the client and the loopback backend, so the server clock offset stays 0.
std::atomic<int64_t> s_now{START};

// A reply carrying the settings document, updated now, with these members besides the document
// keys (a cached answer is as old as its oldest document's "updated_on").
TestSupport::ContentReply SettingsReply(const std::string& members)
{
    JsonValue document = DecodeOrFail(R"({"object_id": "settings", "object_type": "game", "updated_on": )" +
                                      std::to_string(s_now.load()) + (members.empty() ? std::string() : ", " + members) +
                                      "}");
    JsonTable resources{{"hits", JsonValue(JsonTable{{"settings", document}})},
                        {"order", JsonValue(JsonList{JsonValue("settings")})}};
    return TestSupport::ContentReply::Ok(resources);
}

class GameSettingsManagerTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // No packaged snapshot: the cache starts empty whatever folder the tests run from.
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(m_assets.Path());
        s_now = START;
        Core::Utils::Date::SetClockForTesting([] { return s_now.load(); });
        s_live->SetClock([] { return s_now.load(); });
        Platform::LocalNotificationScheduler::ResetShared();
        GameSettingsManager::ResetAdHistory();
        ZorblitGameSettingsManager::ResetAdHistory();
        if (m_withPlayer)
        {
            StoreIdentity();
        }
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
        m_updatedSubscription = GrovikEvents::GameSettingsUpdated.Subscribe([this] { ++m_updated; });
    }

    void TearDown() override
    {
        GrovikEvents::GameSettingsUpdated.Unsubscribe(m_updatedSubscription);
        BackendFixture::TearDown();
        Platform::LocalNotificationScheduler::ResetShared();
        Platform::Assets::SetRoot(m_previousAssets);
    }

    ZorblitGameSettingsManager* Manager()
    {
        ZorblitGameSettingsManager* manager = ZorblitGameSettingsManager::Instance();
        EXPECT_NE(manager, nullptr);
        return manager;
    }

    size_t SettingsCalls() const { return s_live->CallsTo("games-settings").size(); }

    // Answers the next fetch with `reply`, reads the settings (starting the fetch when due) and
    // runs until the fetch has ended.
    void Fetch(const TestSupport::ContentReply& reply)
    {
        s_live->Enqueue("GET", "games-settings", reply);
        Manager()->GetGameSettings();
        ASSERT_TRUE(Manager()->IsRequestSent());
        ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    }

    // A player id is stored before the backend client starts (a later launch).
    bool m_withPlayer = true;
    TempDir m_assets{"zorblit-no-assets"};
    std::filesystem::path m_previousAssets;
    Core::Events::SubscriptionId m_updatedSubscription = Core::Events::NO_SUBSCRIPTION;
    int m_updated = 0;
};

TEST_F(GameSettingsManagerTest, FirstReadFetchesTakesTheDocumentAndAnnouncesIt)
{
    ZorblitGameSettingsManager* manager = Manager();
    // Before any answer: the default document, whose game blocks are none.
    std::shared_ptr<ZorblitGameSettings> initial = manager->GetGameSettings();
    ASSERT_TRUE(initial);
    EXPECT_FALSE(initial->gameplaySettings);
    EXPECT_FALSE(manager->HasSettings());
    EXPECT_TRUE(manager->IsRequestSent());
    // Both class names reach the one manager and the same document.
    EXPECT_EQ(GameSettingsManager::Instance(), manager);
    EXPECT_EQ(GameSettingsManager::Instance()->PeekGameSettings(), initial);

    s_live->Enqueue("GET", "games-settings",
                    SettingsReply(R"("gameplaySettings": {"ballSmashSpeed": 7.5}, "levelSettings": {})"));
    ASSERT_TRUE(PumpUntil([&] { return !manager->IsRequestSent(); }));

    std::shared_ptr<ZorblitGameSettings> taken = manager->GetGameSettings();
    ASSERT_TRUE(taken);
    ASSERT_TRUE(taken->gameplaySettings);
    EXPECT_FLOAT_EQ(taken->gameplaySettings->ballSmashSpeed, 7.5f);
    ASSERT_TRUE(taken->levelSettings);
    EXPECT_EQ(taken->levelSettings->excessLevelsNumHoopsSpiral, 40);
    EXPECT_TRUE(manager->HasSettings());
    EXPECT_EQ(manager->GetLastGameSettingsRequestTime(), START);
    EXPECT_EQ(m_updated, 1);
    EXPECT_EQ(SettingsCalls(), 1u);
    // The document the manager holds is the cached one, not a copy.
    EXPECT_EQ(Client()->GetObjectFromCache("settings"), std::static_pointer_cast<Grovik::ServerObjectDocument>(taken));
    // The success writes the cache snapshot (on a worker thread).
    const std::filesystem::path snapshot = m_folder->Path() / "grovik_cache.dat.gz1";
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(snapshot); }));
}

TEST_F(GameSettingsManagerTest, RefreshesAtMostEveryTenMinutes)
{
    Fetch(SettingsReply(R"("gameplaySettings": {"ballSmashSpeed": 1.0})"));
    ASSERT_EQ(SettingsCalls(), 1u);
    std::shared_ptr<ZorblitGameSettings> first = Manager()->GetGameSettings();

    // Reads up to the delay (inclusive) start nothing.
    for (int64_t later : {int64_t(1), int64_t(599000), GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY})
    {
        s_now = START + later;
        Manager()->GetGameSettings();
        EXPECT_FALSE(Manager()->IsRequestSent()) << later;
    }
    PumpFor(1.0);
    EXPECT_EQ(SettingsCalls(), 1u);

    // Past the delay: the cached copy is handed over at once and the reply replaces it.
    s_now = START + GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY + 1;
    s_live->Enqueue("GET", "games-settings", SettingsReply(R"("gameplaySettings": {"ballSmashSpeed": 2.0})"));
    EXPECT_EQ(Manager()->GetGameSettings(), first);
    EXPECT_TRUE(Manager()->IsRequestSent());
    EXPECT_TRUE(Manager()->HasSettings());
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    EXPECT_EQ(SettingsCalls(), 2u);
    EXPECT_FLOAT_EQ(Manager()->GetGameSettings()->gameplaySettings->ballSmashSpeed, 2.0f);
    EXPECT_EQ(Manager()->GetLastGameSettingsRequestTime(), START + GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY + 1);
    EXPECT_EQ(m_updated, 2);
}

TEST_F(GameSettingsManagerTest, CachedAnswerIsFinalOnlyOnceADocumentWasTaken)
{
    Fetch(SettingsReply(R"("abGroup": "a")"));
    ASSERT_EQ(SettingsCalls(), 1u);

    // With a document held, a cached answer younger than the cache time-out ends the fetch.
    s_now = START + 1000;
    Manager()->RequestGameSettings();
    EXPECT_FALSE(Manager()->IsRequestSent());
    EXPECT_EQ(m_updated, 2);
    PumpFor(1.0);
    EXPECT_EQ(SettingsCalls(), 1u);

    // Without one, the cached copy is handed over and the request still goes out.
    Manager()->InvalidateSettings();
    s_live->Enqueue("GET", "games-settings", SettingsReply(R"("abGroup": "b")"));
    Manager()->GetGameSettings();
    EXPECT_TRUE(Manager()->IsRequestSent());
    EXPECT_TRUE(Manager()->HasSettings());
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    EXPECT_EQ(SettingsCalls(), 2u);
    EXPECT_EQ(Manager()->GetGameSettings()->abGroup, Grovik::ServerString("b"));

    // The refresh's cache time-out: a copy younger than 540 s ends the fetch, an older one does not.
    const int64_t taken = s_now.load();
    struct Case
    {
        int64_t age;
        bool sent;
    };
    for (const Case& c : {Case{530000, false}, Case{550000, true}})
    {
        SCOPED_TRACE(c.age);
        s_now = taken + c.age;
        const size_t calls = SettingsCalls();
        if (c.sent)
        {
            s_live->Enqueue("GET", "games-settings", SettingsReply(R"("abGroup": "c")"));
        }
        Manager()->RequestGameSettings();
        EXPECT_EQ(Manager()->IsRequestSent(), c.sent);
        ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
        PumpFor(1.0);
        EXPECT_EQ(SettingsCalls(), calls + (c.sent ? 1u : 0u));
    }
    EXPECT_EQ(Manager()->GetGameSettings()->abGroup, Grovik::ServerString("c"));
}

TEST_F(GameSettingsManagerTest, AnswersWithoutADocumentKeepTheOneHeld)
{
    // Before any document: an empty reply leaves the default document and no settings flag.
    Fetch(TestSupport::ContentReply::Ok());
    ASSERT_TRUE(Manager()->PeekGameSettings());
    EXPECT_FALSE(Manager()->HasSettings());
    EXPECT_EQ(m_updated, 0);

    s_now += GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY + 1;
    Fetch(SettingsReply(R"("abGroup": "kept")"));
    std::shared_ptr<GrovikObjects::GameSettings> held = Manager()->PeekGameSettings();
    ASSERT_EQ(held->abGroup, Grovik::ServerString("kept"));
    const int updatedBefore = m_updated;

    struct Case
    {
        const char* name;
        TestSupport::ContentReply reply;
        // A success (even without the document) counts as the last fetch; a failure does not.
        bool countsAsFetch;
    };
    const JsonValue other = DecodeOrFail(R"({"object_id": "other", "object_type": "game"})");
    JsonTable otherDocument{{"hits", JsonValue(JsonTable{{"other", other}})},
                            {"order", JsonValue(JsonList{JsonValue("other")})}};
    const std::vector<Case> cases = {
        {"server error", TestSupport::ContentReply::Code(500, "Internal error"), false},
        {"not found", TestSupport::ContentReply::Code(404, "Not found"), false},
        {"empty success", TestSupport::ContentReply::Ok(), true},
        {"another document", TestSupport::ContentReply::Ok(otherDocument), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_now += GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY + 1;
        const int64_t lastFetch = Manager()->GetLastGameSettingsRequestTime();
        Fetch(c.reply);
        EXPECT_EQ(Manager()->PeekGameSettings(), held);
        EXPECT_TRUE(Manager()->HasSettings());
        EXPECT_EQ(m_updated, updatedBefore);
        EXPECT_EQ(Manager()->GetLastGameSettingsRequestTime(), c.countsAsFetch ? s_now.load() : lastFetch);
    }
    // After a failure the next read asks again at once; after a success it waits.
    EXPECT_FALSE(Manager()->IsRequestSent());
    Manager()->GetGameSettings();
    EXPECT_FALSE(Manager()->IsRequestSent());
}

TEST_F(GameSettingsManagerTest, ReadWhileInFlightStartsNothingNewPlayerFetchesAgain)
{
    TestSupport::ContentReply slow = SettingsReply(R"("abGroup": "first")");
    slow.delay = std::chrono::milliseconds(200);
    s_live->Enqueue("GET", "games-settings", slow);
    // Reads while queued and while the transfer runs.
    Manager()->GetGameSettings();
    Manager()->GetGameSettings();
    ASSERT_TRUE(PumpUntil([] { return Platform::HttpClient::Shared().PendingCount() > 0; }));
    Manager()->GetGameSettings();
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    // One fetch, one finished callback, one announcement.
    EXPECT_EQ(SettingsCalls(), 1u);
    EXPECT_EQ(m_updated, 1);

    // A new player fetches again at once, with the cached copy handed over first.
    s_live->Enqueue("GET", "games-settings", SettingsReply(R"("abGroup": "second")"));
    s_now += 1000;
    GrovikEvents::SendNewPlayerEvent(nullptr);
    EXPECT_TRUE(Manager()->IsRequestSent());
    EXPECT_TRUE(Manager()->HasSettings());
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    EXPECT_EQ(SettingsCalls(), 2u);
    EXPECT_EQ(Manager()->GetGameSettings()->abGroup, Grovik::ServerString("second"));
    EXPECT_EQ(m_updated, 2);
}

TEST_F(GameSettingsManagerTest, AFailedFetchWaitsABackOffThatDoublesUpToTheRefreshDelay)
{
    s_live->SetHandler("GET", "games-settings", [](const TestSupport::BackendCall&)
                       { return TestSupport::TestBackend::Content(TestSupport::ContentReply::Code(404, "Not found"), 1); });
    Manager()->GetGameSettings();
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    ASSERT_EQ(SettingsCalls(), 1u);
    for (int64_t wait : {30000, 60000, 120000, 240000, 480000, 600000, 600000})
    {
        SCOPED_TRACE(wait);
        const int64_t failedAt = s_now;
        const size_t calls = SettingsCalls();
        // Reads during the wait ask nothing; the first read after it asks once.
        for (int64_t early : {int64_t(0), int64_t(1000), wait - 1})
        {
            s_now = failedAt + early;
            Manager()->GetGameSettings();
            EXPECT_FALSE(Manager()->IsRequestSent()) << early;
        }
        s_now = failedAt + wait;
        Manager()->GetGameSettings();
        EXPECT_TRUE(Manager()->IsRequestSent());
        ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
        EXPECT_EQ(SettingsCalls(), calls + 1);
    }

    // A new player asks at once, in the middle of a back-off, and the back-off starts again
    // from 30 s.
    s_now += 1000;
    GrovikEvents::SendNewPlayerEvent(nullptr);
    EXPECT_TRUE(Manager()->IsRequestSent());
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    const size_t calls = SettingsCalls();
    s_now += GameSettingsManager::GAME_SETTINGS_RETRY_DELAY;
    Manager()->GetGameSettings();
    EXPECT_TRUE(Manager()->IsRequestSent());
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsRequestSent(); }));
    EXPECT_EQ(SettingsCalls(), calls + 1);
}

TEST_F(GameSettingsManagerTest, AProcessingReplyWaitsTheProcessingTimeOfTheHeldSettings)
{
    Fetch(SettingsReply(R"("serverProcessingWaitTime": 5000)"));
    ASSERT_EQ(Manager()->PeekGameSettings()->serverProcessingWaitTime, 5000);
    TestSupport::ContentReply busy = TestSupport::ContentReply::Ok();
    busy.httpStatus = 202;
    s_live->Enqueue("GET", "bank", busy);
    s_live->Enqueue("GET", "bank", TestSupport::ContentReply::Ok());
    CallbackLog log;
    Queue(MakeRequest("bank"), log);
    const size_t callsBefore = m_callTimes.size();
    ASSERT_TRUE(PumpUntil([&] { return log.Answers() > 0; }, std::chrono::seconds(20), 0.05));
    EXPECT_EQ(log.finished.size(), 1u);
    ASSERT_EQ(s_live->CallsTo("bank").size(), 2u);
    ASSERT_EQ(m_callTimes.size(), callsBefore + 2);
    // Sent again on the first queue check after the 5 s wait (not the 30 s fallback).
    const double waited = m_callTimes[callsBefore + 1] - m_callTimes[callsBefore];
    EXPECT_GE(waited, 5.0);
    EXPECT_LT(waited, 5.0 + Grovik::Server::QUEUE_REFRESH_TIME + 0.2);
}

class GameSettingsFirstLaunchTest : public GameSettingsManagerTest
{
protected:
    GameSettingsFirstLaunchTest() { m_withPlayer = false; }
};

TEST_F(GameSettingsFirstLaunchTest, NothingIsFetchedUntilThePlayerIsCreatedThenTheServerAnswers)
{
    // No player: the first read is answered from the (empty) cache only and stays in flight, so
    // later reads, even past the refresh delay, ask nothing more.
    std::shared_ptr<ZorblitGameSettings> initial = Manager()->GetGameSettings();
    ASSERT_TRUE(initial);
    EXPECT_TRUE(Manager()->IsRequestSent());
    PumpFor(2.0);
    s_now += GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY + 1;
    EXPECT_EQ(Manager()->GetGameSettings(), initial);
    PumpFor(2.0);
    EXPECT_TRUE(Manager()->IsRequestSent());
    EXPECT_EQ(SettingsCalls(), 0u);
    EXPECT_FALSE(Manager()->HasSettings());

    // The account creates the player; NewPlayer fetches the document from the server.
    s_live->Enqueue("GET", "games-settings", SettingsReply(R"("gameplaySettings": {"ballSmashSpeed": 3.0})"));
    ASSERT_NE(Grovik::PlayerHandler::Instance(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SettingsCalls() == 1 && !Manager()->IsRequestSent(); }));
    EXPECT_TRUE(s_live->CallsTo("games-settings").front().signatureValid);
    std::shared_ptr<ZorblitGameSettings> fetched = Manager()->GetGameSettings();
    ASSERT_TRUE(fetched && fetched->gameplaySettings);
    EXPECT_FLOAT_EQ(fetched->gameplaySettings->ballSmashSpeed, 3.0f);
    EXPECT_TRUE(Manager()->HasSettings());
    EXPECT_EQ(m_updated, 1);
}

TEST_F(GameSettingsManagerTest, InterstitialRulesReadTheHeldDocumentAndTheAdHistory)
{
    // The default document has no ad block: interstitials in general, at no placement.
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(GameSettingsManager::CanShowAnyInterstitial());
    EXPECT_TRUE(ZorblitGameSettingsManager::CanShowAnyInterstitial());
    EXPECT_FALSE(GameSettingsManager::CanShowInterstitialAtLocation("interstitial_gameover"));
    EXPECT_FALSE(ZorblitGameSettingsManager::CanShowInterstitialAtLocation("interstitial_gameover"));

    Core::Utils::SaveDataManager::SetInt(Core::UseStatsManager::STATS_BOOT_COUNT, 2);
    Fetch(SettingsReply(R"("adSettings": {
        "interstitialStartDelay": 2000, "firstTimeInterstitialStartDelay": 0,
        "rewardAdInterstitialCooldown": 10000, "interstitialGlobalCoolDown": 30000,
        "interstitialLocationSettings": [
            {"location": "interstitial_gameover", "canShow": true, "cooldown": 60000},
            {"location": "interstitial_gameover", "canShow": false}]}
    )"));
    const std::string gameOver = ZorblitGameSettingsManager::INTERSTITAL_GAMEOVER;
    auto expectRules = [&](bool game, bool framework, const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(ZorblitGameSettingsManager::CanShowInterstitialAtLocation(gameOver), game);
        EXPECT_EQ(GameSettingsManager::CanShowInterstitialAtLocation(gameOver), framework);
        EXPECT_FALSE(ZorblitGameSettingsManager::CanShowInterstitialAtLocation("interstitial_unlisted"));
    };

    if (Platform::Time::RealtimeSinceStartup() < 2.0)
    {
        expectRules(false, false, "before the start delay");
    }
    PumpUntil([] { return Platform::Time::RealtimeSinceStartup() > 2.1; });
    expectRules(true, true, "after the start delay");

    // A rewarded ad blocks both rules for strictly more than its cool-down.
    AdEvents::SendRewardAdShownEvent("shield_reward");
    EXPECT_EQ(ZorblitGameSettingsManager::GetTimeSinceLastRewardAd(), s_now.load());
    EXPECT_EQ(GameSettingsManager::GetTimeSinceLastRewardAd(), s_now.load());
    s_now += 10000;
    expectRules(false, false, "rewarded ad 10 s ago");
    s_now += 1;
    expectRules(true, true, "rewarded ad 10.001 s ago");

    // An interstitial: the game's rule waits the global cool-down, the framework's also the
    // placement's own.
    AdEvents::SendInterstitialAdShownEvent(gameOver);
    s_now += 30001;
    expectRules(true, false, "interstitial 30.001 s ago");
    s_now += 30000;
    expectRules(true, true, "interstitial 60.001 s ago");

    // A cross-promotion interstitial counts as an interstitial for both.
    AdEvents::SendCrossPromotionAdShownEvent("cross_promo");
    expectRules(false, false, "cross-promotion interstitial just now");
}

TEST_F(GameSettingsManagerTest, PauseSchedulesTheNotificationsOnceResumeCancelsThem)
{
    Fetch(SettingsReply(R"("pushNotificationInfos": [
        {"timeInMilliSeconds": 60000, "title": "Push.TitleA", "message": "Push.BodyA"},
        {"timeInMilliSeconds": 3600500, "title": "Push.TitleB", "message": "Push.BodyB"},
        {"timeInMilliSeconds": 86400000, "title": "Push.TitleC", "message": "Push.BodyC"}])"));
    Platform::LocalNotificationScheduler& scheduler = Platform::LocalNotificationScheduler::Shared();

    // Repeated pauses replace what the last one scheduled.
    for (int pause = 0; pause < 3; ++pause)
    {
        Platform::Engine::Get().RaisePause(true);
    }
    const std::vector<Platform::LocalNotification>& pending = scheduler.Pending();
    ASSERT_EQ(pending.size(), 3u);
    const int64_t delays[] = {60, 3600, 86400};
    const char* titles[] = {"Push.TitleA", "Push.TitleB", "Push.TitleC"};
    const char* bodies[] = {"Push.BodyA", "Push.BodyB", "Push.BodyC"};
    for (size_t i = 0; i < pending.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pending[i].delaySeconds, delays[i]);
        EXPECT_EQ(pending[i].title, Core::Localisation::TextManager::Get(titles[i]));
        EXPECT_EQ(pending[i].body, Core::Localisation::TextManager::Get(bodies[i]));
        EXPECT_TRUE(pending[i].silent);
    }

    Platform::Engine::Get().RaisePause(false);
    EXPECT_TRUE(scheduler.Pending().empty());

    // A document without notifications schedules nothing.
    s_now += GameSettingsManager::GAME_SETTINGS_REQUEST_DELAY + 1;
    Fetch(SettingsReply(R"("abGroup": "none")"));
    Platform::Engine::Get().RaisePause(true);
    EXPECT_TRUE(scheduler.Pending().empty());
    Platform::Engine::Get().RaisePause(false);
}

} // namespace
