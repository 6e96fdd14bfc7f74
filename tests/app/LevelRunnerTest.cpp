#include "app/LevelRunner.h"
#include "app/BlindTapPolicy.h"

#include "game/GameEvents.h"
#include "game/GameScene.h"
#include "game/LevelContentFixture.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"

#include "ads/AdsManager.h"
#include "ads/Dispatcher.h"
#include "core/savedata/SaveDataManager.h"

#include "platform/Input.h"
#include "platform/SimulatedMediationSdk.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        GameScene::Build();
    }

    void TearDown() override
    {
        GameEvents::GameStarted.Unsubscribe(m_subscriptions[0]);
        GameEvents::StartPressed.Unsubscribe(m_subscriptions[1]);
        GameEvents::Restart.Unsubscribe(m_subscriptions[2]);
        LevelContentFixture::TearDown();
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

TEST_F(LevelRunnerTest, TouchesStartALevelAndMoveOnAfterItsEnd)
{
    LevelRunner* runner = LevelRunner::Create(false, std::nullopt, m_out);
    Frames(60);
    EXPECT_TRUE(m_events.empty()) << "nothing starts without a touch";
    ASSERT_NE(RingSpawner::Instance()->GetPlayerBallObject(), nullptr);

    Touch();
    Frames(2);
    EXPECT_EQ(m_events, (std::vector<std::string>{"GameStarted", "StartPressed"}));

    // The level ends: one line and the level-end report at once, nothing more until a touch.
    m_events.clear();
    GameEvents::SendLevelCompleteEvent();
    Frames(2);
    EXPECT_EQ(runner->LevelsPlayed(), 1);
    EXPECT_EQ(runner->LevelsCompleted(), 1);
    EXPECT_EQ(m_out.str().rfind("level 1 complete score ", 0), 0u) << m_out.str();
    EXPECT_EQ(GameOverReports(), 1);
    Touch();
    Frames(2);
    EXPECT_TRUE(m_events.empty()) << "a touch right after the end is not yet taken";

    // After the pause a touch plays on (the next level is built), the next one starts it.
    Frames(60);
    Touch();
    Frames(2);
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart", "GameStarted"}));
    Touch();
    Frames(2);
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart", "GameStarted", "GameStarted", "StartPressed"}));

    // A game over plays the same level again (the event alone, without the ball, left the
    // level index where it was).
    m_events.clear();
    GameEvents::SendGameOverEvent();
    Frames(60);
    Touch();
    Frames(2);
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart(died)", "GameStarted"}));
    EXPECT_NE(m_out.str().find("\nlevel 1 failed score "), std::string::npos) << m_out.str();
    EXPECT_EQ(runner->LevelsPlayed(), 2);
    EXPECT_EQ(runner->LevelsCompleted(), 1);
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
    auto owned = std::make_unique<Platform::SimulatedMediationSdk>();
    Platform::SimulatedMediationSdk* sdk = owned.get();
    Platform::MediationSdk::SetCurrent(std::move(owned));
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    std::vector<std::string> asked;
    bool allowed = true;
    ads->SetCanShowIntersitialAtLocationDelegate([&](const std::string& location) {
        asked.push_back(location);
        return allowed;
    });
    ads->LoadInterstitial();
    LevelRunner* runner = LevelRunner::Create(false, std::nullopt, m_out);
    Frames(90);
    ASSERT_TRUE(ads->IsInterstitialReady());

    Touch();
    Frames(2);
    GameEvents::SendLevelCompleteEvent();
    Frames(2);
    EXPECT_EQ(asked, std::vector<std::string>{"interstitial_gameover"}) << "what the results screens try";
    EXPECT_EQ(runner->InterstitialsShown(), 1);
    EXPECT_TRUE(runner->WaitingForInterstitial());
    m_events.clear();
    Frames(60);
    Touch();
    Frames(2);
    EXPECT_TRUE(m_events.empty()) << "a touch on the ad does not move the game on";
    EXPECT_TRUE(sdk->IsAdOnScreen());
    Frames(180);
    EXPECT_FALSE(runner->WaitingForInterstitial());
    Frames(60);
    Touch();
    Frames(2);
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart", "GameStarted"}));

    // The next level's end: the rule refuses, so nothing holds the runner.
    allowed = false;
    Touch();
    Frames(2);
    GameEvents::SendGameOverEvent();
    Frames(2);
    EXPECT_FALSE(runner->WaitingForInterstitial());
    EXPECT_EQ(runner->InterstitialsShown(), 1);
    Platform::MediationSdk::SetCurrent(nullptr);
}

} // namespace
