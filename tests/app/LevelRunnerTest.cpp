#include "app/LevelRunner.h"
#include "app/BlindTapPolicy.h"

#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "game/LevelContentFixture.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"

#include "ads/AdsManager.h"
#include "ads/Dispatcher.h"
#include "core/savedata/SaveDataManager.h"
#include "ui/GameOverWipeController.h"
#include "ui/ResultScreenTemplates.h"
#include "ui/ScreenElements.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Input.h"
#include "platform/SimulatedMediationSdk.h"
#include "platform/Templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Core::Analytics::Dispatcher;

// The game scene on the packaged levels, offline, with the runner in front of it.
class LevelRunnerTest : public LevelContentFixture
{
protected:
    LevelRunnerTest() : LevelContentFixture("zorblit-runner") {}

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        ZorblitSaveManager::Instance();
        ZorblitServer::Instance();
        // The packaged settings too: the grace delay and the fall speed are the game's own.
        CacheAllPackagedContent();
        Dispatcher::ClearSentEvents();
        m_subscriptions = {
            GameEvents::GameStarted.Subscribe([this] { m_events.push_back("GameStarted"); }),
            GameEvents::StartPressed.Subscribe([this] { m_events.push_back("StartPressed"); }),
            GameEvents::Restart.Subscribe([this](bool died) { m_events.push_back(died ? "Restart(died)" : "Restart"); }),
        };
        ZorblitBootstrap::CreateFirstScene();
        RefuseConsentQuestion();
    }

    void TearDown() override
    {
        GameEvents::GameStarted.Unsubscribe(m_subscriptions[0]);
        GameEvents::StartPressed.Unsubscribe(m_subscriptions[1]);
        GameEvents::Restart.Unsubscribe(m_subscriptions[2]);
        LevelContentFixture::TearDown();
        Platform::MediationSdk::SetCurrent(nullptr);
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Platform::Templates::Unregister(GameOverWipeController::PREFAB_GAME_OVER_WIPE);
    }

    static void Touch()
    {
        Platform::PointerEvent down;
        down.phase = Platform::PointerPhase::Down;
        Platform::Input::QueuePointer(down);
        Platform::PointerEvent up;
        up.phase = Platform::PointerPhase::Up;
        Platform::Input::QueuePointer(up);
    }

    static int GameOverReports()
    {
        int count = 0;
        for (const auto& event : Dispatcher::GetSentEvents())
        {
            count += event.name == LevelManager::ZORBLIT_GAME_OVER_EVENT ? 1 : 0;
        }
        return count;
    }

    // Frames until the condition holds (false after `seconds`).
    bool RunFramesUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 60) && !done(); ++frame)
        {
            Frames(1);
        }
        return done();
    }

    // Frames until the runner has asked the app to quit (at most `seconds` of play).
    void PlayUntilQuit(double seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 60) && !Platform::App::QuitRequested(); ++frame)
        {
            Frames(1);
        }
    }

    std::ostringstream m_out;
    std::vector<std::string> m_events;
    std::vector<Core::Events::SubscriptionId> m_subscriptions;
};

// Followed as the player plays: a touch on the start screen starts a level, the level ends when
// the player leaves its results screen, and a press on "next level" is the player's own.
TEST_F(LevelRunnerTest, WithoutAPolicyItFollowsThePlayerThroughTheScreens)
{
    LevelRunner* runner = LevelRunner::Create(false, std::nullopt, m_out);
    Frames(60);
    EXPECT_TRUE(m_events.empty()) << "nothing starts without a touch";
    ASSERT_NE(RingSpawner::Instance()->GetPlayerBallObject(), nullptr);

    Touch();
    Frames(30);
    EXPECT_EQ(m_events, (std::vector<std::string>{"GameStarted", "StartPressed"}));
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->Object()->Name(), "GameScreen");

    // The ball reaches the finish ring: the results screen, but the level ends only when the
    // player leaves it.
    m_events.clear();
    LevelManager::Instance()->SetLevelComplete();
    GameEvents::SendLevelCompleteEvent();
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::LEVEL_COMPLETE);
    Frames(90);
    EXPECT_EQ(runner->LevelsPlayed(), 0);
    EXPECT_EQ(GameOverReports(), 1) << "the screen's report";
    Touch();
    Frames(30);
    EXPECT_EQ(runner->LevelsPlayed(), 0) << "a touch beside the button changes nothing";
    Platform::SceneObject* next = ScreenElements::FindOnCurrentScreen(ResultScreenTemplates::NEXT_LEVEL_BUTTON);
    ASSERT_NE(next, nullptr);
    const auto at = ScreenElements::CentreOnScreen(*next);
    ASSERT_TRUE(at.has_value());
    Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, at->x, at->y});
    Frames(1);
    Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, at->x, at->y});
    Frames(2);
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart", "GameStarted"}));
    EXPECT_EQ(runner->LevelsPlayed(), 1);
    EXPECT_EQ(runner->LevelsCompleted(), 1);
    EXPECT_EQ(m_out.str().rfind("level 1 complete score ", 0), 0u) << m_out.str();
    Frames(60);
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->Object()->Name(), "StartScreen");
    const std::vector<std::string> seen = runner->ScreensSeen();
    EXPECT_EQ(seen, (std::vector<std::string>{"StartScreen", "GameScreen", "LevelCompleteScreen", "StartScreen"}));
}

TEST_F(LevelRunnerTest, AutoplayCompletesTheFirstPackagedLevelsThroughTheRealBall)
{
    LevelRunner* runner = LevelRunner::Create(true, 2, m_out);
    for (int frame = 0; frame < 60 * 120 && !Platform::App::QuitRequested(); ++frame)
    {
        Frames(1);
    }
    EXPECT_TRUE(Platform::App::QuitRequested());
    EXPECT_EQ(runner->LevelsPlayed(), 2);
    EXPECT_EQ(runner->LevelsCompleted(), 2) << m_out.str();
    EXPECT_EQ(Core::Utils::SaveDataManager::GetInt(LevelManager::CURRENT_LEVEL), 2);
    EXPECT_EQ(GameOverReports(), 2);
    // Through the real screens, each level's button pressed where it is drawn.
    EXPECT_EQ(runner->ScreensSeen(), (std::vector<std::string>{"StartScreen", "GameScreen", "LevelCompleteScreen",
                                                               "StartScreen", "GameScreen", "LevelCompleteScreen",
                                                               "StartScreen"}));
    EXPECT_EQ(Core::Utils::SaveDataManager::GetInt("CHALLENGES_COMPLETED"), 2);
}

TEST_F(LevelRunnerTest, AutoplayCompletesEveryPackagedLevel)
{
    const int levels = LevelManager::Instance()->GetNumberOfLevels();
    ASSERT_GE(levels, 30) << "the packaged levels did not load";
    LevelRunner* runner = LevelRunner::Create(true, levels, m_out);
    PlayUntilQuit(levels * 60.0);
    std::cout << m_out.str();
    EXPECT_EQ(runner->LevelsPlayed(), levels);
    EXPECT_EQ(runner->LevelsCompleted(), levels) << m_out.str();
}

// A player tapping without looking (taps of 100-250 ms, random gaps) plays every packaged level
// once per seed, a failed level counting as played: past the first few levels it loses most.
class BlindTapTest : public LevelRunnerTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(BlindTapTest, ABlindTapperLosesMostLevelsAfterTheFirstFew)
{
    constexpr int FIRST_FEW = 3;
    const int32_t seed = GetParam();
    const int levels = LevelManager::Instance()->GetNumberOfLevels();
    ASSERT_GE(levels, 30) << "the packaged levels did not load";
    LevelRunner* runner = LevelRunner::Create(std::make_unique<BlindTapPolicy>(seed), levels, m_out);
    std::vector<int> cleared;
    long long played = 0;
    for (int frame = 0; frame < levels * 60 * 60 && !Platform::App::QuitRequested(); ++frame)
    {
        Frames(1);
        if (runner->LevelsPlayed() == played)
        {
            continue;
        }
        // Before the runner moves on, a lost level gives way to the next one as a won one would,
        // in the ring shapes that level has in order.
        if (runner->LevelsCompleted() > static_cast<long long>(cleared.size()))
        {
            cleared.push_back(static_cast<int>(played) + 1);
        }
        ++played;
        LevelManager::Instance()->SetLevelComplete(static_cast<int>(played));
        Core::Utils::SaveDataManager::SetInt(LevelManager::CURRENT_RING_SHAPE_INDEX,
                                             static_cast<int>(played) % RingTemplates::GROUP_COUNT);
    }
    ASSERT_EQ(played, levels) << m_out.str();
    const auto later = std::count_if(cleared.begin(), cleared.end(), [](int level) { return level > FIRST_FEW; });
    std::ostringstream summary;
    summary << "blind tapper, seed " << seed << ": cleared " << cleared.size() << " of " << levels << " levels, "
            << later << " of " << levels - FIRST_FEW << " after level " << FIRST_FEW << ":";
    for (const int level : cleared)
    {
        summary << " " << level;
    }
    std::cout << summary.str() << std::endl;
    EXPECT_LT(later * 2, levels - FIRST_FEW) << summary.str() << "\n" << m_out.str();
}

INSTANTIATE_TEST_SUITE_P(Seeds, BlindTapTest, ::testing::Values(1, 2, 3, 4, 5));

TEST_F(LevelRunnerTest, TheResultsInterstitialHoldsTheRunnerUntilItIsGone)
{
    // The ad network needs the internet the fixture's backend does without.
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    // The network the first scene's ads manager started on.
    auto* sdk = dynamic_cast<Platform::SimulatedMediationSdk*>(&Platform::MediationSdk::Current());
    ASSERT_NE(sdk, nullptr);
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    std::vector<std::string> asked;
    bool allowed = true;
    ads->SetCanShowIntersitialAtLocationDelegate([&](const std::string& location) {
        asked.push_back(location);
        return allowed;
    });
    ads->LoadInterstitial();
    LevelRunner* runner = LevelRunner::Create(true, 2, m_out);
    ASSERT_TRUE(RunFramesUntil([&] { return runner->LevelsPlayed() == 1; }, 120.0));
    // "Next level" tried the interstitial; while it is on screen the runner starts nothing.
    EXPECT_EQ(asked, std::vector<std::string>{"interstitial_gameover"}) << "what the results screens try";
    Frames(2);
    EXPECT_TRUE(sdk->IsAdOnScreen());
    EXPECT_TRUE(runner->WaitingForInterstitial());
    m_events.clear();
    Frames(60);
    EXPECT_TRUE(m_events.empty()) << "the next level waits for the ad";
    ASSERT_TRUE(RunFramesUntil([&] { return !sdk->IsAdOnScreen(); }, 10.0));
    EXPECT_EQ(runner->InterstitialsShown(), 1);
    ASSERT_TRUE(RunFramesUntil([&] { return !m_events.empty(); }, 5.0));
    EXPECT_EQ(m_events, (std::vector<std::string>{"GameStarted", "StartPressed"}));

    // The last level's end: the rule refuses, so nothing holds the quit.
    allowed = false;
    PlayUntilQuit(120.0);
    EXPECT_TRUE(Platform::App::QuitRequested());
    EXPECT_EQ(runner->LevelsPlayed(), 2);
    EXPECT_EQ(runner->InterstitialsShown(), 1);
    EXPECT_GE(asked.size(), 2u) << "the last level's button tried it too";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "interstitial_gameover"), static_cast<long>(asked.size()));
}

} // namespace
