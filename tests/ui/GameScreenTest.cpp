#include "ui/GameFlowFixture.h"

#include "core/savedata/SaveDataManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "ui/GameScreen.h"
#include "ui/UIAnimator.h"

#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"

#include <cmath>

namespace
{

// The game screen alone on a canvas, with the shield times of each case; rings "smashed" by
// sending the game's event, one per frame.
class GameScreenTest : public GameFlowFixture
{
protected:
    GameScreenTest() : GameFlowFixture("zorblit-game-screen") {}

    void SetUp() override
    {
        GameFlowFixture::SetUp();
        ZorblitSaveManager::Instance();
        ZorblitServer::Instance();
        MakeCanvas();
        GameScreen::RegisterTemplate();
    }
    void MakeCanvas()
    {
        Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        canvas->AddComponent<Platform::CanvasScaler>();
        ScreenManager::Instance()->SetRootCanvas(canvas);
    }
    // An empty scene with a fresh store, client and canvas, for the next case of a table.
    void ResetBetweenCases()
    {
        Platform::Engine::Get().Reset();
        m_shieldActivated = 0;
        m_warnings.clear();
        ZorblitSaveManager::Instance();
        ZorblitServer::Instance();
        MakeCanvas();
    }
    void TearDown() override
    {
        Platform::Templates::Unregister(ZorblitScreenManager::GetScreenName(ZorblitScreenManager::GAME_SCREEN));
        GameFlowFixture::TearDown();
    }

    GameScreen* Open(const std::string& autoShieldTimes)
    {
        UseGameplay(autoShieldTimes.empty() ? "{}" : R"({"autoShieldTimes": )" + autoShieldTimes + "}");
        auto* screen = dynamic_cast<GameScreen*>(ZorblitScreenManager::PushScreen(ZorblitScreenManager::GAME_SCREEN, false));
        EXPECT_NE(screen, nullptr);
        Frames(1);
        return screen;
    }

    // Frames of steady smashing (a ring each frame) for about that many seconds.
    void Smash(double seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / FRAME)); ++i)
        {
            GameEvents::SendRingSmashedEvent(nullptr, true);
            Frames(1);
        }
    }
    void Wait(double seconds) { Frames(static_cast<int>(std::lround(seconds / FRAME))); }

    // The pose the bar shows: hidden (faded out), shown, or pulsing full.
    static std::string Pose(GameScreen* screen)
    {
        auto* animator = screen->GetShieldBar()->GetComponent<UIAnimator>();
        if (animator != nullptr && animator->GetCurrentAnim() == GameScreen::ANIM_SHIELD_PROGRESS_BAR)
        {
            return GameScreen::ANIM_SHIELD_PROGRESS_BAR;
        }
        const float alpha = screen->GetShieldBar()->GetComponent<Platform::CanvasGroup>()->Alpha();
        return alpha == 0.0f ? GameScreen::ANIM_SHIELD_HIDDEN : alpha == 1.0f ? GameScreen::ANIM_SHIELD_DEFAULT : "between";
    }
};

constexpr const char* DEFAULT_TIMES = R"({"fillTime": 2000, "emptyTime": 4000, "emptyDelay": 500, "invisibleTime": 1000})";

TEST_F(GameScreenTest, TheBarFillsWhileSmashingHoldsThenDrainsToItsHiddenStretch)
{
    GameScreen* screen = Open(DEFAULT_TIMES);
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->GetShieldMinimum(), -0.5f);
    EXPECT_FLOAT_EQ(screen->GetShieldFillAmount(), -0.5f);
    EXPECT_TRUE(screen->GetShieldBar()->ActiveSelf());
    EXPECT_EQ(Pose(screen), GameScreen::ANIM_SHIELD_HIDDEN);

    // One ring: a tenth of a second of filling at half the bar per second, in whole frames.
    GameEvents::SendRingSmashedEvent(nullptr, true);
    Frames(10);
    EXPECT_NEAR(screen->GetShieldFillAmount(), -0.45f, 0.01f);

    // The first second of smashing stays in the hidden stretch; then the bar shows.
    Smash(0.8);
    EXPECT_LT(screen->GetShieldFillAmount(), 0.0f);
    EXPECT_EQ(Pose(screen), GameScreen::ANIM_SHIELD_HIDDEN);
    Smash(0.3);
    EXPECT_GE(screen->GetShieldFillAmount(), 0.0f);
    EXPECT_EQ(Pose(screen), GameScreen::ANIM_SHIELD_DEFAULT);
    EXPECT_NEAR(screen->GetShieldFillAmount(), 0.1f, 0.03f);

    // Half a second of hold (the running 0.1 s of filling first), then a quarter per second.
    const float before = screen->GetShieldFillAmount();
    Wait(0.5);
    EXPECT_NEAR(screen->GetShieldFillAmount(), before + 0.05f, 0.01f);
    const float held = screen->GetShieldFillAmount();
    Wait(1.0);
    EXPECT_NEAR(screen->GetShieldFillAmount(), held - 0.25f * 0.9f, 0.02f) << "the last 0.1 s of the hold, then 0.9 s of draining";
    Wait(4.0);
    EXPECT_FLOAT_EQ(screen->GetShieldFillAmount(), -0.5f) << "never below the minimum";
    EXPECT_EQ(Pose(screen), GameScreen::ANIM_SHIELD_HIDDEN);
    EXPECT_EQ(m_shieldActivated, 0);
}

TEST_F(GameScreenTest, ThreeSecondsOfSmashingGiveOneShieldAndTheBarStartsAgainWhenItIsSpent)
{
    EXPECT_FALSE(Core::Utils::SaveDataManager::GetBool(GameScreen::HAS_USED_SHIELD_BEFORE, false));
    GameScreen* screen = Open(DEFAULT_TIMES);
    ASSERT_NE(screen, nullptr);
    Smash(2.9);
    EXPECT_EQ(m_shieldActivated, 0);
    Smash(0.2);
    EXPECT_EQ(m_shieldActivated, 1);
    EXPECT_TRUE(screen->IsShieldUsedInThisGame());
    EXPECT_TRUE(screen->GetShieldParticle()->ActiveSelf()) << "the completion effect shows";
    EXPECT_EQ(Pose(screen), GameScreen::ANIM_SHIELD_PROGRESS_BAR);
    EXPECT_TRUE(Core::Utils::SaveDataManager::GetBool(GameScreen::HAS_USED_SHIELD_BEFORE, false));

    // Full and frozen until the shield is spent.
    Smash(1.0);
    Wait(2.0);
    EXPECT_EQ(m_shieldActivated, 1);
    EXPECT_GE(screen->GetShieldFillAmount(), 1.0f);
    EXPECT_FALSE(screen->GetShieldParticle()->ActiveSelf()) << "the effect ends by itself";

    GameEvents::SendShieldUsed();
    Frames(1);
    EXPECT_FALSE(screen->IsShieldUsedInThisGame());
    EXPECT_FLOAT_EQ(screen->GetShieldFillAmount(), -0.5f);
    Smash(3.1);
    EXPECT_EQ(m_shieldActivated, 2);

    // A broken ball hides the bar for the rest of the screen.
    GameEvents::SendPlayerSmashedEvent();
    EXPECT_FALSE(screen->GetShieldBar()->ActiveSelf());
}

TEST_F(GameScreenTest, EdgeTimesNeverGiveInfinitiesAndAMissingBlockLeavesTheBarOff)
{
    struct Case
    {
        const char* name;
        std::string times; // empty: a gameplay block without "autoShieldTimes"
        float minimum;
        // After one ring and two frames.
        int shieldsAfterOneRing;
    };
    const Case cases[] = {
        {"no hidden stretch", R"({"fillTime": 2000, "emptyTime": 4000, "emptyDelay": 500, "invisibleTime": 0})", 0.0f, 0},
        {"fill time 0", R"({"fillTime": 0, "emptyTime": 4000, "emptyDelay": 500, "invisibleTime": 1000})", 0.0f, 1},
        {"negative times", R"({"fillTime": -2000, "emptyTime": -1, "emptyDelay": -5, "invisibleTime": -1000})", 0.0f, 1},
        {"empty time 0", R"({"fillTime": 2000, "emptyTime": 0, "emptyDelay": 0, "invisibleTime": 0})", 0.0f, 0},
        {"no autoShieldTimes", "", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetBetweenCases();
        GameScreen* screen = Open(c.times);
        ASSERT_NE(screen, nullptr);
        EXPECT_FLOAT_EQ(screen->GetShieldMinimum(), c.minimum);
        if (c.times.empty())
        {
            EXPECT_FALSE(screen->IsShieldRechargable());
            EXPECT_FALSE(screen->GetShieldBar()->ActiveSelf());
            EXPECT_TRUE(Logged("autoShieldTimes"));
            Smash(5.0);
            EXPECT_EQ(m_shieldActivated, 0);
            continue;
        }
        EXPECT_EQ(Pose(screen), GameScreen::ANIM_SHIELD_DEFAULT) << "visible from the start at 0";
        GameEvents::SendRingSmashedEvent(nullptr, true);
        Frames(2);
        EXPECT_EQ(m_shieldActivated, c.shieldsAfterOneRing);
        EXPECT_TRUE(std::isfinite(screen->GetShieldFillAmount()));
        if (c.shieldsAfterOneRing == 0)
        {
            // Drained back to the minimum (an empty time of 0 at the first draining frame).
            Frames(6);
            Wait(c.times.find("\"emptyTime\": 0") != std::string::npos ? 0.0 : 1.0);
            EXPECT_FLOAT_EQ(screen->GetShieldFillAmount(), c.minimum);
        }
        EXPECT_TRUE(std::isfinite(screen->GetShieldFillAmount()));
        EXPECT_TRUE(std::isfinite(screen->GetShieldFill()->FillAmount()));
    }
}

} // namespace
