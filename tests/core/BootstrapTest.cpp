/*
 * Boots a Core::Bootstrap subclass and checks the order of its start-up steps, its session events
 * and what it does on pause, back key, memory warning and social SDK hide. Boot() sets the
 * driver's options on an inactive object and then activates it, which runs the whole step list at
 * once. Work that belongs to the first frame needs a Frames(1) afterwards. The tests read the
 * results from g_order, from the captured log, from the dispatcher's sent events and from the
 * platform's test counters, while g_now serves as the clock.
 */
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "ads/AdsManager.h"
#include "ads/Dispatcher.h"
#include "ads/Handler.h"
#include "core/Bootstrap.h"
#include "core/Date.h"
#include "core/WebImage.h"
#include "core/events/GeneralEvents.h"
#include "core/native/AppDelegateLoudspeaker.h"
#include "game/GameSettingsManager.h"

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SocialSdk.h"
#include "platform/Templates.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace Platform;

namespace
{

// Written by the overridden settings step and by the appended step. It outlives a single test, so
// SetUp empties it.
std::vector<std::string> g_order;
// Milliseconds returned by the injected clock. Tests move it forward and nothing sets it back, so
// a test must take its own start value instead of relying on this initial one.
int64_t g_now = 1'700'000'000'000;

// Covers both ways a subclass can change the list: overriding a virtual step keeps that step's
// place, while AmmendInitList adds a step behind the built-in ones.
class TestBootstrap : public Core::Bootstrap
{
public:
    bool failPlayerHandler = false;
    bool extraStep = true;

protected:
    void InitGameSettings() override
    {
        // Recorded before the base call, so the mark is there even if the base step throws.
        g_order.push_back("override");
        Core::Bootstrap::InitGameSettings();
    }
    void InitPlayerHandler() override
    {
        if (failPlayerHandler)
        {
            // Thrown before the base call, so none of the real step's work is done in this case.
            throw std::runtime_error("player handler down");
        }
        Core::Bootstrap::InitPlayerHandler();
    }
    void AmmendInitList() override
    {
        if (extraStep)
        {
            AddInitStep("Extra", [] { g_order.push_back("extra"); });
        }
    }
};

class BootstrapTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        g_order.clear();
        // The store is opened before any Boot(), so a test can put values such as the player id
        // there for the start-up steps to find.
        Preferences::OpenShared(m_dir.Path());
        // Pauses flush analytics pages and the cache snapshot into the data folder.
        App::SetDataPath(m_dir.Path());
        Core::Utils::Date::SetClockForTesting([] { return g_now; });
        Core::Analytics::Dispatcher::ClearSentEvents();
        SocialSdk::ResetForTesting();
        m_listener = Log::AddListener([this](LogLevel, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it must be gone before the fixture is destroyed.
        Log::RemoveListener(m_listener);
        KernelFixture::TearDown();
        // The clock and the preferences are released only after the base teardown, so code that
        // runs during it still finds both.
        Core::Utils::Date::ResetClockForTesting();
        Preferences::CloseShared();
    }

    TestBootstrap* Boot(bool failPlayerHandler = false, const std::string& themeTemplate = {})
    {
        SceneObject* object = SceneObject::Create("Bootstrap");
        // Activation is what starts the driver. Adding it to an active object would run the steps
        // before the failure switch and the theme template are set.
        object->SetActive(false);
        auto* driver = object->AddComponent<TestBootstrap>();
        driver->failPlayerHandler = failPlayerHandler;
        driver->SetThemeManagerTemplate(themeTemplate);
        object->SetActive(true);
        return driver;
    }

    // The pointers refer to elements of the dispatcher's own list, so fetch the result again after
    // more events are sent or the list is cleared.
    std::vector<const Core::Analytics::Dispatcher::SentEvent*> Sent(const std::string& name)
    {
        std::vector<const Core::Analytics::Dispatcher::SentEvent*> found;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (event.name == name)
            {
                found.push_back(&event);
            }
        }
        return found;
    }

    TempDir m_dir;
    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

TEST_F(BootstrapTest, ListHasTheFixedOrderWithOverridesInPlaceAndAppendedStepsLast)
{
    TestBootstrap* driver = Boot();
    // An overridden step is still listed under its base name: InitGameSettings stays second
    // although TestBootstrap replaces it.
    const std::vector<std::string> expected = {
        "TextManager::Initialize", "InitGameSettings", "InitPlayerHandler", "InitSaveDataManager", "InitThemeManager",
        "InitMenuObserver", "InitRateAppManager", "InitCrossPromotionManager", "InitHapticFeedback",
        "AudioManager::Instantiate", "InitAppDelegateLoudspeaker", "InitCrossPromotionInterstitialsAndBanners",
        "InitAnalytics", "InitNotifications", "InitAdsManager", "InitAdsCanShowInterstitial", "InitProductManager",
        "InitBankManager", "InitDeviceSettingsManager", "InitScreenManager", "InitInventoryItemManager",
        "InitUseStats", "InitGDPR", "InitAppsFlyer", "InitTenjin", "SendBootUAEvents", "InitClientAB",
        "InitRandomAIName", "Extra"};
    std::vector<std::string> names;
    for (const auto& step : driver->GetInitList())
    {
        names.push_back(step.name);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(g_order, (std::vector<std::string>{"override", "extra"}));
    // A step that throws is logged and does not stop the boot, so only the log can show that every
    // step went through.
    for (const std::string& line : m_log)
    {
        EXPECT_EQ(line.find("Start-up step failed"), std::string::npos) << line;
    }
    EXPECT_EQ(driver->GetSessionLaunchedTime(), g_now);
    EXPECT_EQ(Core::Bootstrap::Instance(), driver);
}

TEST_F(BootstrapTest, FailingStepIsLoggedAndTheRestStillRuns)
{
    Boot(true);
    // InitPlayerHandler is third and "extra" comes from the last step, so seeing both marks means
    // the list ran on past the failure.
    EXPECT_EQ(g_order, (std::vector<std::string>{"override", "extra"}));
    bool logged = false;
    for (const std::string& line : m_log)
    {
        logged = logged || line.find("Start-up step failed: InitPlayerHandler") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    // The slow-device subscription was still made: its event turns banners back on.
    Core::Ads::AdsManager::Instance()->EnableBannerAds(false);
    Core::Events::GeneralEvents::SendSlowDeviceCheckedEvent();
    EXPECT_TRUE(Core::Ads::AdsManager::Instance()->AreBannerAdsEnabled());
}

TEST_F(BootstrapTest, SecondDriverRemovesItselfAndRunsNothing)
{
    TestBootstrap* first = Boot();
    // Drops the first driver's marks, so anything found below could only come from the second one.
    g_order.clear();
    SceneObject* other = SceneObject::Create("Other");
    // This object is active, so the component starts as soon as it is added and finds the instance
    // already taken.
    other->AddComponent<TestBootstrap>();
    EXPECT_TRUE(g_order.empty());
    EXPECT_EQ(Core::Bootstrap::Instance(), first);
}

TEST_F(BootstrapTest, PauseSendsSessionLengthOnlyAfterMoreThanOneSecond)
{
    struct Case
    {
        int64_t elapsed;
        bool sent;
    };
    // The limit is exclusive: 1000 ms sends nothing, 1001 ms sends an event with session_length
    // 1001.
    for (const Case& c : {Case{0, false}, Case{1000, false}, Case{1001, true}, Case{60000, true}})
    {
        // A driver left over from the previous case would make the new one remove itself, so each
        // case starts from an empty engine.
        Engine::Get().Reset();
        App::ResetForTesting();
        Core::Analytics::Dispatcher::ClearSentEvents();
        Boot();
        Frames(1); // start: the kernel's first resume opens the session
        // The clock has not moved since the first frame, so this equals the time at which the
        // session was opened.
        int64_t start = g_now;
        g_now += c.elapsed;
        App::Pause();
        auto sent = Sent("session_length");
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.elapsed;
        if (c.sent)
        {
            const auto& params = *sent[0]->params;
            EXPECT_EQ(params.Get("start_time").AsLong(), start);
            EXPECT_EQ(params.Get("end_time").AsLong(), g_now);
            EXPECT_EQ(params.Get("session_length").AsLong(), c.elapsed);
        }
        App::Resume();
    }
}

TEST_F(BootstrapTest, OneSessionSendsOneSessionLengthHoweverOftenItIsPaused)
{
    TestBootstrap* driver = Boot();
    Frames(1);
    int64_t start = g_now;
    g_now += 5000;
    driver->OnAppPause(true);
    g_now += 5000;
    // The first pause closed the session at 5000 ms. This one comes 10000 ms after the start but
    // has no open session to report, so the count stays at one and the length at 5000.
    driver->OnAppPause(true);
    auto sent = Sent("session_length");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->params->Get("start_time").AsLong(), start);
    EXPECT_EQ(sent[0]->params->Get("session_length").AsLong(), 5000);

    // The next resume opens a new session, which its first pause reports.
    driver->OnAppPause(false);
    // This is start + 10000. The new session counts from here, so the time spent paused is not
    // part of its 2000 ms.
    int64_t resumed = g_now;
    g_now += 2000;
    driver->OnAppPause(true);
    sent = Sent("session_length");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]->params->Get("start_time").AsLong(), resumed);
    EXPECT_EQ(sent[1]->params->Get("session_length").AsLong(), 2000);
}

TEST_F(BootstrapTest, StoragePermissionIsAskedOnceAndRemembered)
{
    Boot();
    EXPECT_EQ(Preferences::Shared().GetInt(Core::Bootstrap::PERMISSIONS_ASKED, 0), 0); // not before start
    // The request is made in the first frame, not during Boot(). Both reads default to 0, so the 1
    // afterwards must have been stored.
    Frames(1);
    EXPECT_EQ(Preferences::Shared().GetInt(Core::Bootstrap::PERMISSIONS_ASKED, 0), 1);
}

TEST_F(BootstrapTest, BackKeyHeldOverSeveralFramesRaisesOneEvent)
{
    Boot();
    int presses = 0;
    // The event outlives this test and the handler captures a local counter, so the id is kept to
    // unsubscribe before the counter goes away.
    auto id = Core::Events::GeneralEvents::SystemBackPressed.Subscribe([&] { ++presses; });
    Frames(1);
    Input::QueueKeyDown(Key::Escape);
    // Only the frame in which the key goes down counts. Ten frames of holding give one event, and
    // the second press after the release gives the other.
    Frames(10);
    Input::QueueKeyUp(Key::Escape);
    Frames(1);
    Input::QueueKeyDown(Key::Escape);
    Frames(1);
    Core::Events::GeneralEvents::SystemBackPressed.Unsubscribe(id);
    EXPECT_EQ(presses, 2);
}

TEST_F(BootstrapTest, SocialSdkHideRestoresTheTimeScaleInForce)
{
    Boot();
    EXPECT_TRUE(SocialSdk::IsInitialized());
    // A value other than the usual 1 shows that the earlier scale is put back, not merely a
    // default.
    Time::SetTimeScale(0.5f);
    // The argument tells whether the game is visible: false freezes time at 0, true brings back
    // the remembered 0.5.
    SocialSdk::SimulateHide(false);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    SocialSdk::SimulateHide(true);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
}

TEST_F(BootstrapTest, MemoryWarningReleasesAssetsAndImageCache)
{
    Boot();
    // Booting may already have raised these counters, so the test compares differences, not
    // totals.
    int unloads = App::UnloadUnusedAssetsCount();
    int clears = WebImage::ClearCount();
    AppDelegateLoudspeaker::ReceivedMemoryWarning.Send();
    EXPECT_EQ(App::UnloadUnusedAssetsCount(), unloads + 1);
    EXPECT_EQ(WebImage::ClearCount(), clears + 1);
}

TEST_F(BootstrapTest, StartTiesRemoteImagesToTheSettingsAndChecksTheirFolder)
{
    TempDir data("zorblit-boot-images");
    const std::filesystem::path previous = App::DataPath();
    App::SetDataPath(data.Path());
    const std::filesystem::path leftover = App::CachePath() / "CACHE1.part";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the driver looks at the folder.
    std::ofstream(leftover) << "half a picture";

    Boot();
    EXPECT_FALSE(std::filesystem::exists(leftover)) << "the cache folder is checked at start";
    GameSettingsManager* manager = GameSettingsManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->PeekGameSettings());
    // The setting is in milliseconds and the cache works in seconds: 86400000 / 1000 = 86400. The
    // change shows without another boot because the value is read from the document on each call.
    manager->PeekGameSettings()->imageCacheTimeout = 86400000;
    EXPECT_EQ(WebImage::CacheTimeoutSeconds(), 86400.0) << "the settings document is the time-out's source";
    // Zero does not mean instant expiry; it selects the built-in default.
    manager->PeekGameSettings()->imageCacheTimeout = 0;
    EXPECT_EQ(WebImage::CacheTimeoutSeconds(), WebImage::DEFAULT_CACHE_TIMEOUT);

    // The source installed at boot is process-wide and reads the settings, so it is removed before
    // later tests use the cache.
    WebImage::SetCacheTimeoutSource({});
    App::SetDataPath(previous);
}

TEST_F(BootstrapTest, ThemeManagerTemplateIsCreatedOnlyWhenSet)
{
    int built = 0;
    // The callback holds a reference to the local counter, which is why the template is
    // unregistered at the end.
    Templates::Register("Prefabs/ThemeManager", [&](SceneObject&) { ++built; });
    Boot(false, "");
    EXPECT_EQ(built, 0);
    // Without the reset the second driver would remove itself and never reach the theme step.
    Engine::Get().Reset();
    Boot(false, "Prefabs/ThemeManager");
    EXPECT_EQ(built, 1);
    Templates::Unregister("Prefabs/ThemeManager");
}

TEST_F(BootstrapTest, EmptyPlayerIdStartsAnalyticsWithNoUserId)
{
    Boot();
    const auto& providers = Core::Analytics::Handler::GetProviders();
    ASSERT_EQ(providers.size(), 3u) << "the built-in providers are registered";
    for (const auto& provider : providers)
    {
        // A missing player id must arrive as no value at all, not as an empty string.
        EXPECT_FALSE(provider->GetUserId().has_value()) << provider->GetName().value_or("(unnamed)");
    }
}

TEST_F(BootstrapTest, StoredPlayerIdReachesEveryAnalyticsProvider)
{
    // Stored before Boot(), since the providers receive their user id while the start-up steps
    // run.
    Preferences::Shared().SetString("authPlayerId", "player-42");
    Boot();
    const auto& providers = Core::Analytics::Handler::GetProviders();
    ASSERT_EQ(providers.size(), 3u);
    for (const auto& provider : providers)
    {
        EXPECT_EQ(provider->GetUserId(), std::optional<std::string>("player-42"))
            << provider->GetName().value_or("(unnamed)");
    }
}

} // namespace
