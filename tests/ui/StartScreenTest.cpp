/*
 * Boots the game flow against a save and plays through visits to the start screen by taps, raw
 * input events and game events. It checks what each visit shows and that one visit starts one
 * game, using counters fed by events. Progress that a returning player would have is written
 * before the boot, while later visits are reached by starting a game and asking the level manager
 * to play again. Frames have to run after each step before the current screen or its animations
 * are looked at.
 */
#include "ui/GameFlowFixture.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/ScoreManager.h"
#include "meta/MissionWidget.h"
#include "services/TextManager.h"
#include "ui/FTUE.h"
#include "ui/GameScreen.h"
#include "ui/LevelUI.h"
#include "ui/StartScreen.h"
#include "ui/UIAnimator.h"

#include "platform/ui/Text.h"

namespace
{

using Core::Utils::SaveDataManager;

class StartScreenTest : public GameFlowFixture
{
protected:
    StartScreenTest() : GameFlowFixture("zorblit-start-screen") {}

    void SetUp() override
    {
        // The base sets up first and is torn down last, so the subscription lives entirely within
        // its lifetime.
        GameFlowFixture::SetUp();
        m_smashes = GameEvents::SmashStarted.Subscribe([this] { ++m_smashStarted; });
    }
    void TearDown() override
    {
        // The handler captures this test object, so it has to go before the object does.
        GameEvents::SmashStarted.Unsubscribe(m_smashes);
        GameFlowFixture::TearDown();
    }

    // Null while another kind of screen is current, which is why the tests assert it before use.
    static StartScreen* Start() { return dynamic_cast<StartScreen*>(Current()); }

    int m_smashStarted = 0;
    Core::Events::SubscriptionId m_smashes = Core::Events::NO_SUBSCRIPTION;
};

TEST_F(StartScreenTest, OneTapStartsOneGameAndTheHeldPressDropsTheRealBall)
{
    // A used revive from an earlier run, saved before the boot so that the reset to 0 is a visible
    // change.
    SaveDataManager::SetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED, 1);
    Boot();
    StartScreen* start = Start();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetTapToStartText()->GetText(), Core::Localisation::TextManager::Get(StartScreen::TAP_AND_HOLD_KEY));
    EXPECT_NE(start->GetTapToStartText()->GetText(), StartScreen::TAP_AND_HOLD_KEY) << "a text, not its key";
    EXPECT_EQ(SaveDataManager::GetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED), 0)
        << "every visit resets the run's revives";
    EXPECT_FALSE(start->GetNewHighScore()->Object()->ActiveSelf()) << "no record game yet";

    // The press goes through the see-through screen to the game's touch area.
    Pointer(Platform::PointerPhase::Down, Middle());
    Frames(1);
    EXPECT_EQ(m_gameStarted, 1);
    EXPECT_EQ(m_startPressed, 1);
    EXPECT_EQ(CurrentID(), ScreenID::GAMEPLAY_SCREEN);
    // The pointer is still down during these frames; no second press is sent, so a smash can come
    // only from the one that started the game.
    Frames(10);
    EXPECT_GT(m_smashStarted, 0) << "the same press holds the ball down";
    Pointer(Platform::PointerPhase::Up, Middle());
    // Long enough for a second start caused by the release to show up in the counters.
    Frames(30);
    EXPECT_EQ(m_gameStarted, 1) << "the release starts no second game";
    EXPECT_EQ(m_startPressed, 1);
    EXPECT_NE(dynamic_cast<GameScreen*>(Current()), nullptr);
    // The game screen has taken the start screen's place and does not lie on top of it.
    EXPECT_EQ(ScreenManager::Instance()->GetScreenStackCount(), 1);
}

TEST_F(StartScreenTest, AReleaseFirstStartsTheGameAndLaterTouchesOfTheVisitDoNothing)
{
    Boot();
    ASSERT_NE(Start(), nullptr);
    // A release that reaches the screen first (its press began elsewhere) counts as the tap.
    InputEvents::SendInputEvent(InputEvents::PressType::UP);
    // Sent without a frame in between, so the screen cannot rely on having been replaced to ignore
    // them.
    InputEvents::SendInputEvent(InputEvents::PressType::DOWN);
    InputEvents::SendInputEvent(InputEvents::PressType::UP);
    EXPECT_EQ(m_gameStarted, 1);
    EXPECT_EQ(m_startPressed, 1);
    Frames(30);
    EXPECT_EQ(CurrentID(), ScreenID::GAMEPLAY_SCREEN);
    EXPECT_EQ(ScreenManager::Instance()->GetScreenStackCount(), 1);
}

TEST_F(StartScreenTest, TheHighScoreTagShowsOnlyOnTheFirstVisitAfterARecordGame)
{
    Boot();
    ScoreManager* scores = ScoreManager::Instance();
    ASSERT_NE(scores, nullptr);
    Tap(Middle());
    Frames(20);
    // A record run ends: the next start screen floats the tag up and hides it again.
    scores->AddToScore(5);
    // The points come first, then the end of the game, then the request to play again; the tag is
    // looked for on the start screen that follows.
    GameEvents::SendGameOverEvent();
    LevelManager::Instance()->PlayAgain(true);
    // Few enough frames to catch the tag while it still floats; the 200 further down let its
    // animation run out.
    Frames(2);
    StartScreen* start = Start();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->GetNewHighScore()->Object()->ActiveSelf());
    EXPECT_EQ(start->GetNewHighScore()->GetCurrentAnim(), StartScreen::ANIM_FLOATUP);
    Frames(200);
    EXPECT_FALSE(start->GetNewHighScore()->Object()->ActiveSelf());

    // This game scores nothing before the replay, so the next visit has no new record to show.
    Tap(Middle());
    Frames(20);
    LevelManager::Instance()->PlayAgain(true);
    Frames(2);
    // Looked up anew, since the pointer from the earlier visit belongs to a screen that has since
    // been left.
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(Start()->GetNewHighScore()->Object()->ActiveSelf());
}

// The first-play hint and the mission card share the bottom of the screen: a new player sees
// the hint alone, and the card comes with the first visit after the first level is completed
// (or at once for a player who completed it before).
TEST_F(StartScreenTest, TheMissionCardWaitsUntilTheFirstPlayHintIsGone)
{
    Boot();
    ASSERT_NE(Start(), nullptr);
    // Found once and used again after the game, so the test relies on this object outliving the
    // start screen.
    FTUE* ftue = Platform::Engine::Get().FindComponentOfType<FTUE>();
    ASSERT_NE(ftue, nullptr);
    EXPECT_TRUE(ftue->GetHint()->ActiveInHierarchy());
    EXPECT_TRUE(Platform::Engine::Get().FindComponentsOfType<Quests::MissionWidget>().empty())
        << "no card over the first-play hint";

    Tap(Middle());
    Frames(20);
    // Stands in for finishing the first level, which keeps the test free of real play.
    GameEvents::SendFTUECompleteEvent();
    LevelManager::Instance()->PlayAgain(true);
    Frames(30);
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(ftue->GetHint()->ActiveInHierarchy());
    // Exactly one, so a card added twice would fail as well.
    EXPECT_EQ(Platform::Engine::Get().FindComponentsOfType<Quests::MissionWidget>().size(), 1u);
}

TEST_F(StartScreenTest, APlayerPastTheFirstLevelSeesTheMissionCardOnTheFirstVisit)
{
    // Has to be saved before the boot, because the very first visit decides whether the card is
    // shown.
    SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
    Boot();
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Platform::Engine::Get().FindComponentsOfType<Quests::MissionWidget>().size(), 1u);
}

} // namespace
