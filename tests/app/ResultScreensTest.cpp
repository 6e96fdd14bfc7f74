/*
 * Boots the game in a chosen world, plays a level until the ball breaks or the level is complete,
 * and checks what the result screens show, save and announce. The tests share an order: Boot,
 * StartLevel, DieOnTheColumn or CompleteLevel, a wait, then Press and a look at what followed. The
 * test class gathers game events in one list from SetUp to TearDown, and a test empties that list
 * before the step it judges. WatchInterstitials puts in an ad rule that notes the location and
 * refuses, so the attempt can be seen without an ad. The last test needs no game and checks only
 * the percentage arithmetic.
 */
#include "app/ResultScreensFixture.h"

#include "core/PopupBase.h"
#include "services/UITextLookup.h"
#include "core/events/AdEvents.h"
#include "game/PlayerBall.h"
#include "game/Ring.h"
#include "game/ScoreManager.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/ObjectiveEvents.h"
#include "ui/GameOverUI.h"
#include "ui/GameOverWipe.h"
#include "ui/LevelCompleteUI.h"
#include "ui/MenuObserver.h"
#include "ui/PopupNoConnection.h"
#include "ui/ResultScreenTemplates.h"
#include "ui/UIEvents.h"

#include "ads/AdsManager.h"

#include "platform/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using Core::Ads::AdsManager;

// Keys of the saved integers the tests look at: revives spent in the run, completions in a row,
// and completions in all. A game over sets the second back to 0 and leaves the third as it was.
constexpr const char* USED = "NUMBER_OF_ONE_LAST_CHANCE_USED";
constexpr const char* RUN = "LEVELS_COMPLETED_WITHOUT_DYING";
constexpr const char* TOTAL = "CHALLENGES_COMPLETED";

class ResultScreensTest : public ResultScreensFixture
{
protected:
    void SetUp() override
    {
        ResultScreensFixture::SetUp();
        // The order of the ids matters, because TearDown hands index 0, 1 and 2 back to Restart,
        // GameStarted and ContinueOneLastChance. A new subscription goes at the end, with its own
        // Unsubscribe. The Restart flag is folded into the text, so comparing strings checks the
        // event and its argument together.
        m_subscriptions = {
            GameEvents::Restart.Subscribe([this](bool died) { m_events.push_back(died ? "Restart(died)" : "Restart"); }),
            GameEvents::GameStarted.Subscribe([this] { m_events.push_back("GameStarted"); }),
            GameEvents::ContinueOneLastChance.Subscribe([this] { m_events.push_back("ContinueOneLastChance"); }),
        };
        // The clientID is stored as a string of its own, so the list doesn't depend on the item
        // living on after the call.
        m_equipped = UIEvents::ItemEquipped.Subscribe([this](const InventoryItemAccessor& item) { m_equippedIds.push_back(item.clientID); });
    }
    void TearDown() override
    {
        // The lambdas hold this, so they are taken off before the test object goes. Doing it ahead
        // of the fixture's own teardown also keeps events raised during that teardown out of the
        // lists.
        GameEvents::Restart.Unsubscribe(m_subscriptions[0]);
        GameEvents::GameStarted.Unsubscribe(m_subscriptions[1]);
        GameEvents::ContinueOneLastChance.Unsubscribe(m_subscriptions[2]);
        UIEvents::ItemEquipped.Unsubscribe(m_equipped);
        ResultScreensFixture::TearDown();
        m_events.clear();
        m_equippedIds.clear();
        m_asked.clear();
    }

    // Records every location the interstitial rule is asked about, allowing none.
    void WatchInterstitials()
    {
        // Callers install this after Boot and before the press or timeout that should lead to the
        // ad. The refusal lets the way to the next screen be followed without an interstitial on
        // top of it.
        AdsManager::Instance()->SetCanShowIntersitialAtLocationDelegate([this](const std::string& location) {
            m_asked.push_back(location);
            return false;
        });
    }

    // Whether the interstitial was tried since the last clear, at "interstitial_gameover" only
    // (the rule may be asked more than once per try).
    bool TriedTheResultsInterstitial() const
    {
        // The check for an empty list is needed because all_of is true when there is nothing to
        // look at. Two entries of "interstitial_gameover" give true, no entry gives false, and one
        // other location among them gives false.
        return !m_asked.empty() &&
               std::all_of(m_asked.begin(), m_asked.end(), [](const std::string& at) { return at == "interstitial_gameover"; });
    }

    // Looks the object up afresh on each call, so a null result can serve as the sign that the
    // wipe has gone. A pointer from an earlier call must not be used after a step that removes the
    // wipe.
    static GameOverWipe* Wipe()
    {
        Platform::SceneObject* object = Platform::Engine::Get().FindObject("GameOverWipe");
        return object != nullptr ? object->GetComponent<GameOverWipe>() : nullptr;
    }

    // Events in the order they were raised. Tests compare the whole list, so an extra event fails
    // them just as a missing one does.
    std::vector<std::string> m_events;
    std::vector<Core::Events::SubscriptionId> m_subscriptions;
    Core::Events::SubscriptionId m_equipped = Core::Events::NO_SUBSCRIPTION;
    std::vector<std::string> m_equippedIds;
    std::vector<std::string> m_asked;
};

TEST_F(ResultScreensTest, ABreakBringsTheGameOverScreenOneSecondLaterWithTheWipe)
{
    Boot({});
    // Taken before the death, because the check further down is for one more than this and not for
    // a fixed number.
    const int overs = Quests::ObjectiveEvents::GameOverCountPerLevel;
    // A run of 4 is stored first, so that the 0 read after the game over proves a reset and not
    // merely a value that was never written.
    SetSaved(RUN, 4);
    StartLevel();
    m_events.clear();
    // Stays at -1 if the event doesn't come. With a break at 0 or later the difference is then -1
    // or less, which fails the check for 1.0 within 0.05.
    double screenAt = -1.0;
    const auto id = GameEvents::GameOver.Subscribe([&] { screenAt = Platform::Time::TimeSinceStart(); });
    const double smashedAt = DieOnTheColumn();
    // The lambda writes to a local of this test, so it is removed as soon as it has served. This
    // relies on the game over being raised before DieOnTheColumn returns.
    GameEvents::GameOver.Unsubscribe(id);
    ASSERT_GE(smashedAt, 0.0);
    EXPECT_NEAR(screenAt - smashedAt, 1.0, 0.05) << "one second after the break";

    // The wipe lies over the game under the screen, placed for the perspective camera.
    GameOverWipe* wipe = Wipe();
    ASSERT_NE(wipe, nullptr);
    const Platform::Camera* camera = Platform::Camera::Main();
    ASSERT_NE(camera, nullptr);
    // An orthographic camera needs no enlargement, while a perspective one takes WIPE_SCALE.
    // Asking the camera keeps the check valid with either.
    const float scale = camera->Orthographic() ? 1.0f : GameOverWipe::WIPE_SCALE;
    EXPECT_EQ(wipe->Object()->GetTransform().LocalScale(), glm::vec3(scale));
    EXPECT_EQ(wipe->GetWipeState(), GameOverWipe::ANIM_GAMEOVERWIPE) << "a revive is on offer";

    Frames(5);
    GameOverUI* screen = GameOver();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Quests::ObjectiveEvents::GameOverCountPerLevel, overs + 1);
    EXPECT_EQ(SavedInt(RUN), 0);
    EXPECT_EQ(Sent(LevelManager::ZORBLIT_GAME_OVER_EVENT, "failed"), 1);
    const auto* percent = ScreenElements::FindOnCurrentScreen("Percent")->GetComponent<Platform::Text>();
    // The expected text is built from the spawner's progress, so a progress of 0.456 must read
    // "45% completed". The cutting and the limits of PercentShown have a test of their own at the
    // end.
    const int shown = GameOverUI::PercentShown(RingSpawner::Instance()->GetPercentComplete());
    EXPECT_EQ(percent->GetText(), std::to_string(shown) + "% completed");
    EXPECT_EQ(ScreenElements::FindOnCurrentScreen("Score")->GetComponent<Platform::Text>()->GetText(),
              std::to_string(ScoreManager::Instance()->score()));
    // The packaged settings name the decline button's text.
    EXPECT_EQ(ScreenElements::FindOnCurrentScreen(ResultScreenTemplates::PLAY_AGAIN_BUTTON)
                  ->FindChild("Face")->FindChild("Label")->GetComponent<Platform::Text>()->GetText(),
              "No thanks");

    // Play again: a new attempt from the start screen, and the wipe is gone at once.
    WatchInterstitials();
    ASSERT_TRUE(Press(ResultScreenTemplates::PLAY_AGAIN_BUTTON));
    EXPECT_EQ(Wipe(), nullptr);
    // Restart must come before GameStarted, and its flag must say that the attempt ended in a
    // death.
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart(died)", "GameStarted"}));
    EXPECT_TRUE(TriedTheResultsInterstitial());
    // Both conditions are needed, since the start screen can already be the current one while the
    // change to it is still playing.
    EXPECT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen" && !ScreenManager::Instance()->IsTransitionInProgress(); }, 2.0));
    // Nothing else answers the press twice.
    EXPECT_EQ(Sent(LevelManager::ZORBLIT_GAME_OVER_EVENT), 1);
}

// Every branch of the offer: what the body, the offer panel and the wipe play, what is shown,
// and whether the countdown runs.
TEST_F(ResultScreensTest, TheOfferFollowsTheFirstPlayFlagTheVideoTheInternetTheSettingAndTheSkins)
{
    // One row: a world and what the screen must do in it. In the table revive and trial are never
    // both true, and the countdown runs exactly where the revive is offered.
    struct Case
    {
        const char* name;
        World world;
        const char* body;
        const char* offer;
        bool revive;
        bool trial;
        bool countdown;
        const char* wipe;
    };
    // Each world changes one thing from the default or from another world. allOwned is built on
    // noVideo, which by itself leads to a free trial, so the owned skins are the sole reason for
    // its plain screen.
    World firstPlay;
    firstPlay.firstPlayDone = false;
    World noVideo;
    noVideo.videos = false;
    World noVideoNoSetting = noVideo;
    noVideoNoSetting.trialSetting = false;
    World offline;
    offline.online = false;
    World offlineNoSetting = offline;
    offlineNoSetting.trialSetting = false;
    World quotaUsed;
    quotaUsed.revivesUsed = 1;
    World allOwned = noVideo;
    allOwned.ownsEverySkin = true;
    // The wipe can't be worked out from the body: the first play and the world with neither video
    // nor trial setting share a body intro but not a wipe. The offline row stands apart too, as it
    // offers a revive with its countdown while the body stays in its default state and the offer
    // panel plays the entry without a last chance.
    const Case cases[] = {
        {"revive", {}, GameOverUI::ANIM_INTROWITHONEMORECHANCE, GameOverUI::ANIM_LASTCHANCEIN, true, false, true,
         GameOverWipe::ANIM_GAMEOVERWIPE},
        {"first play: plain", firstPlay, GameOverUI::ANIM_INTROGAMEOVER, GameOverUI::ANIM_NOLASTCHANCEIN, false, false,
         false, GameOverWipe::ANIM_GAMEOVERWIPE},
        {"no video: free trial", noVideo, GameOverUI::ANIM_INTROWITHONEMORECHANCE, GameOverUI::ANIM_NOLASTCHANCEIN, false,
         true, false, GameOverWipe::ANIM_GAMEOVERWIPE},
        {"no video, no trial setting: plain", noVideoNoSetting, GameOverUI::ANIM_INTROGAMEOVER,
         GameOverUI::ANIM_NOLASTCHANCEIN, false, false, false, GameOverWipe::ANIM_GAMEOVERWIPEGAMEOVER},
        {"offline with the trial setting: revive, no body intro", offline, GameOverUI::ANIM_DEFAULT,
         GameOverUI::ANIM_NOLASTCHANCEIN, true, false, true, GameOverWipe::ANIM_GAMEOVERWIPEGAMEOVER},
        {"offline without it: plain", offlineNoSetting, GameOverUI::ANIM_INTROGAMEOVER, GameOverUI::ANIM_NOLASTCHANCEIN,
         false, false, false, GameOverWipe::ANIM_GAMEOVERWIPEGAMEOVER},
        {"revive used up: free trial", quotaUsed, GameOverUI::ANIM_INTROWITHONEMORECHANCE, GameOverUI::ANIM_NOLASTCHANCEIN,
         false, true, false, GameOverWipe::ANIM_GAMEOVERWIPE},
        {"every skin owned: plain", allOwned, GameOverUI::ANIM_INTROGAMEOVER, GameOverUI::ANIM_NOLASTCHANCEIN, false,
         false, false, GameOverWipe::ANIM_GAMEOVERWIPE},
    };
    for (const Case& c : cases)
    {
        // The trace puts the row's name in each message. A failed ASSERT ends the whole test and
        // leaves the later rows unplayed, while a failed EXPECT lets them go on.
        SCOPED_TRACE(c.name);
        Again();
        Boot(c.world);
        StartLevel();
        DieOnTheColumn();
        GameOverWipe* wipe = Wipe();
        ASSERT_NE(wipe, nullptr);
        EXPECT_EQ(wipe->GetWipeState(), c.wipe);
        Frames(6);
        GameOverUI* screen = GameOver();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(StateOf("Body"), c.body);
        EXPECT_EQ(StateOf("OneMoreChance"), c.offer);
        EXPECT_EQ(Shown("OneLastChance"), c.revive);
        EXPECT_EQ(screen->IsReviveOffered(), c.revive);
        EXPECT_EQ(Shown("FreeTrial"), c.trial);
        // An item is picked whenever no revive is offered and a skin is still to be had, even if
        // the trial isn't shown. On a first play c.trial is false and the item must still be
        // there; with a revive on offer it must be null.
        EXPECT_EQ(screen->GetItemToTrial() != nullptr, !c.world.ownsEverySkin && !c.revive);
        if (c.trial)
        {
            const auto* picture = ScreenElements::FindOnCurrentScreen("Skin")->GetComponent<Platform::Image>();
            EXPECT_NE(picture->GetSprite(), nullptr) << "the skin's picture";
            // The skin offered has to be one the player doesn't own yet, or the trial would give
            // nothing new.
            EXPECT_FALSE(ZorblitThemeUtils::Instance()->IsItemUnlocked(*screen->GetItemToTrial()));
        }
        Seconds(1.0);
        // The second's wait gets past the offer's entry, before which the timer state can't be
        // expected. Comparing two bools also checks the rows without a countdown, where the timer
        // must not be running.
        EXPECT_EQ(StateOf("Pips") == GameOverUI::ANIM_TIMER, c.countdown);
        EXPECT_EQ(SavedInt(USED), c.world.revivesUsed) << "showing an offer uses nothing";
    }
}

TEST_F(ResultScreensTest, TheCountdownRunsOutIntoANewAttemptFromTheStartScreen)
{
    Boot({});
    StartLevel();
    DieOnTheColumn();
    WatchInterstitials();
    m_events.clear();
    // The offer's entry, the countdown and the offer's exit, then the start screen.
    Seconds(0.4 + ResultScreenTemplates::COUNTDOWN_SECONDS - 0.5);
    // Reckoned with 0.4 seconds for the entry, this is half a second before the countdown's end,
    // so the screen must still be up. The 2 seconds allowed below cover that half second and the
    // offer's exit.
    EXPECT_EQ(CurrentScreenName(), "GameOverScreen");
    EXPECT_EQ(StateOf("Pips"), GameOverUI::ANIM_TIMER);
    EXPECT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen"; }, 2.0));
    EXPECT_TRUE(TriedTheResultsInterstitial());
    // No button was pressed. Running out of time takes the same way as play again, with the same
    // events in the same order and the same ad location.
    EXPECT_EQ(m_events, (std::vector<std::string>{"Restart(died)", "GameStarted"}));
    EXPECT_EQ(SavedInt(USED), 0) << "no revive taken";
    EXPECT_EQ(Wipe(), nullptr);
}

TEST_F(ResultScreensTest, AReviveAfterItsVideoGoesOnAboveTheTopRingOncePerRun)
{
    Boot({});
    StartLevel();
    DieOnTheColumn();
    Seconds(1.0);
    // Rings and score are noted while the game over screen is up. Finding the same numbers after
    // the video shows that the level was neither rebuilt nor scored afresh.
    const int ringsLeft = RingSpawner::Instance()->GetRingCount();
    const int score = ScoreManager::Instance()->score();
    m_events.clear();
    ASSERT_TRUE(Press(ResultScreenTemplates::REVIVE_BUTTON));
    // The video plays; the countdown is frozen for good.
    EXPECT_TRUE(LevelRunner::AdOnScreen());
    UIAnimator* pips = AnimatorOf("Pips");
    ASSERT_NE(pips, nullptr);
    // With its animator off the countdown can't run out behind the video and start a new attempt
    // there.
    EXPECT_FALSE(pips->GetAnimator()->Enabled());
    ASSERT_TRUE(RunUntil([] { return CurrentScreenName() == "GameScreen"; }, 20.0));
    // Neither Restart nor GameStarted may appear, since a revive carries on the attempt and
    // doesn't begin one.
    EXPECT_EQ(m_events, std::vector<std::string>{"ContinueOneLastChance"});
    EXPECT_EQ(SavedInt(USED), 1);
    EXPECT_EQ(RingSpawner::Instance()->GetRingCount(), ringsLeft) << "the same level goes on";
    EXPECT_EQ(ScoreManager::Instance()->score(), score);
    PlayerBall* ball = RingSpawner::Instance()->GetPlayerBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->Object()->ActiveInHierarchy());
    ASSERT_NE(RingSpawner::Instance()->GetTopRing(), nullptr);
    // The ball has to come back higher than the topmost ring left, so that the whole remaining
    // column lies below it.
    EXPECT_GT(ball->Object()->GetTransform().Position().y,
              RingSpawner::Instance()->GetTopRing()->Object()->GetTransform().Position().y);
    // The wipe closes, then goes.
    ASSERT_NE(Wipe(), nullptr);
    Seconds(0.5);
    EXPECT_EQ(Wipe(), nullptr);

    // The next break of the run: the one revive allowed is used, so the free trial is offered.
    DieOnTheColumn();
    Frames(6);
    EXPECT_FALSE(GameOver()->IsReviveOffered());
    EXPECT_TRUE(Shown("FreeTrial"));
}

// A video closed early pays nothing: the countdown stays frozen and the screen waits for a
// button. Once a way out is taken the others do nothing: play again pressed while the revive's
// exit plays wins, and the revive's end does not bring the game screen back over the start
// screen.
TEST_F(ResultScreensTest, AVideoClosedEarlyGrantsNothingAndOnlyOneWayOutIsTaken)
{
    Boot({});
    StartLevel();
    DieOnTheColumn();
    Seconds(1.0);
    ASSERT_TRUE(Press(ResultScreenTemplates::REVIVE_BUTTON));
    ASSERT_TRUE(LevelRunner::AdOnScreen());
    Seconds(1.0);
    // Escape closes the video after one second of play. Press and release are put in different
    // frames, and without the release the key would count as held in the steps that follow.
    Platform::Input::QueueKeyDown(Platform::Key::Escape);
    Frames(1);
    Platform::Input::QueueKeyUp(Platform::Key::Escape);
    ASSERT_TRUE(RunUntil([] { return !LevelRunner::AdOnScreen(); }, 2.0));
    // Longer than a full countdown. Had it resumed after the video closed, the start screen would
    // have come up within this wait.
    Seconds(ResultScreenTemplates::COUNTDOWN_SECONDS + 2.0);
    EXPECT_EQ(CurrentScreenName(), "GameOverScreen") << "the screen waits";
    // HasChosen must stay false after a video cut short, because the second press of the revive
    // button below depends on it.
    EXPECT_FALSE(GameOver()->HasChosen());
    EXPECT_EQ(SavedInt(USED), 0);

    // The revive again, with the whole video this time; play again while its exit plays.
    m_events.clear();
    ASSERT_TRUE(Press(ResultScreenTemplates::REVIVE_BUTTON));
    ASSERT_TRUE(RunUntil([] { return !LevelRunner::AdOnScreen(); }, 20.0));
    ASSERT_TRUE(GameOver()->HasChosen()) << "the revive is granted";
    Frames(1);
    // The button can still be pressed during the exit, but the choice is already made and the
    // press has no effect. The second that follows gives a late effect time to show: the list
    // still holds ContinueOneLastChance alone and the game screen comes up.
    ASSERT_TRUE(Press(ResultScreenTemplates::PLAY_AGAIN_BUTTON));
    Seconds(1.0);
    EXPECT_EQ(m_events, std::vector<std::string>{"ContinueOneLastChance"});
    EXPECT_EQ(CurrentScreenName(), "GameScreen");
    EXPECT_EQ(SavedInt(USED), 1);
}

TEST_F(ResultScreensTest, OfflineTheReviveButtonAsksForTheInternetAndTheCountdownGoesOn)
{
    World offline;
    offline.online = false;
    Boot(offline);
    StartLevel();
    DieOnTheColumn();
    Seconds(1.0);
    // The revive is on offer without internet because the default world has the trial setting, as
    // in the offline row of the table above.
    ASSERT_TRUE(GameOver()->IsReviveOffered());
    ASSERT_TRUE(Press(ResultScreenTemplates::REVIVE_BUTTON));
    auto* popup = Platform::Engine::Get().FindComponentOfType<PopupNoConnection>();
    ASSERT_NE(popup, nullptr) << "the no-connection popup";
    EXPECT_EQ(popup->GetBodyTextLookup()->GetStringKey(), "PopupNoConnection.Body");
    EXPECT_FALSE(LevelRunner::AdOnScreen());
    // Unlike a press that starts a video, this one leaves the animator on. The time then runs out
    // with the popup still unanswered, and the start screen follows.
    EXPECT_TRUE(AnimatorOf("Pips")->GetAnimator()->Enabled());
    EXPECT_EQ(StateOf("Pips"), GameOverUI::ANIM_TIMER);
    EXPECT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen"; }, 8.0));
    EXPECT_EQ(SavedInt(USED), 0);
}

TEST_F(ResultScreensTest, TheFreeTrialRebuildsTheLevelAndPlaysItWithTheTrialBall)
{
    World used;
    used.revivesUsed = 1;
    Boot(used);
    const int level = LevelManager::Instance()->GetLevel();
    StartLevel();
    DieOnTheColumn();
    Seconds(1.0);
    GameOverUI* screen = GameOver();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetItemToTrial(), nullptr);
    // Copied as a string, because the screen and its item may be gone when the id is compared
    // after the video.
    const std::string trial = screen->GetItemToTrial()->clientID;
    const int built = RingSpawner::Instance()->GetTotalRings();
    m_events.clear();
    m_equippedIds.clear();
    ASSERT_TRUE(Press(ResultScreenTemplates::FREE_TRIAL_BUTTON));
    EXPECT_TRUE(LevelRunner::AdOnScreen());
    ASSERT_TRUE(RunUntil([] { return CurrentScreenName() == "GameScreen"; }, 20.0));
    // GameStarted alone: the trial begins an attempt without the Restart that play again raises.
    EXPECT_EQ(m_events, std::vector<std::string>{"GameStarted"});
    ASSERT_FALSE(m_equippedIds.empty());
    // The first item equipped after the press must be the trial one; the check leaves room for
    // further entries behind it.
    EXPECT_EQ(m_equippedIds.front(), trial);
    EXPECT_EQ(Core::Utils::SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN), trial);
    EXPECT_EQ(SavedInt(USED), 0) << "a free trial starts a fresh run of revives";
    EXPECT_EQ(LevelManager::Instance()->GetLevel(), level);
    // The same total as before together with a progress of 0 shows a rebuilt level of the same
    // size, not the broken one carried on.
    EXPECT_EQ(RingSpawner::Instance()->GetTotalRings(), built);
    EXPECT_EQ(RingSpawner::Instance()->GetPercentComplete(), 0.0f) << "the level is whole again";
    PlayerBall* ball = RingSpawner::Instance()->GetPlayerBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->Object()->ActiveInHierarchy());
    EXPECT_EQ(Wipe(), nullptr);
}

TEST_F(ResultScreensTest, TheFreeTrialWithoutAVideoSaysSoAndChangesNothing)
{
    World noVideo;
    noVideo.videos = false;
    Boot(noVideo);
    StartLevel();
    DieOnTheColumn();
    Seconds(1.0);
    ASSERT_TRUE(Shown("FreeTrial"));
    m_events.clear();
    ASSERT_TRUE(Press(ResultScreenTemplates::FREE_TRIAL_BUTTON));
    auto* popup = Platform::Engine::Get().FindComponentOfType<PopupNoConnection>();
    ASSERT_NE(popup, nullptr);
    // The same popup class serves two cases and is told apart by its text key: this one when no
    // video can be had, "PopupNoConnection.Body" when there is no internet.
    EXPECT_EQ(popup->GetBodyTextLookup()->GetStringKey(), PopupNoConnection::NO_AD_TO_SHOW_KEY);
    EXPECT_FALSE(LevelRunner::AdOnScreen());
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(GameOver()->HasChosen());
    EXPECT_EQ(Core::Utils::SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN), "");
}

TEST_F(ResultScreensTest, CompletionsCountTheRunAndTheTotalAndNextLevelReturnsToTheStartScreen)
{
    Boot({});
    WatchInterstitials();
    // Three in a row, a game over, one more.
    const std::vector<bool> attempts = {true, true, true, false, true};
    // The saved run expected after each attempt. The fourth is the death, so 3 falls to 0 and the
    // fifth gives 1, while the total goes 1, 2, 3, 3, 4.
    const std::vector<int> runs = {1, 2, 3, 0, 1};
    int total = 0;
    for (size_t i = 0; i < attempts.size(); ++i)
    {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        // Read anew in each round, since a completion raises the level by one.
        const int level = LevelManager::Instance()->GetLevel();
        StartLevel();
        m_asked.clear();
        m_events.clear();
        if (!attempts[i])
        {
            DieOnTheColumn();
            Frames(5);
            EXPECT_EQ(SavedInt(RUN), runs[i]);
            ASSERT_TRUE(Press(ResultScreenTemplates::PLAY_AGAIN_BUTTON));
            ASSERT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen"; }, 2.0));
            continue;
        }
        ASSERT_TRUE(CompleteLevel());
        Frames(5);
        ++total;
        // The fifth attempt plays on after the death in the fourth, so this also checks that a
        // completion clears a count that was above 0.
        EXPECT_EQ(Quests::ObjectiveEvents::GameOverCountPerLevel, 0);
        EXPECT_EQ(SavedInt(RUN), runs[i]);
        EXPECT_EQ(SavedInt(TOTAL), total);
        const auto& fired = MenuObserver::Instance()->GetFiredTrigger(MenuObserver::Triggers::COMPLETED_CHALLENGE);
        ASSERT_TRUE(fired.has_value());
        // The trigger carries the total and not the run: after the fifth attempt it must be 4
        // while the run stands at 1.
        EXPECT_EQ(fired->value, static_cast<float>(total));
        EXPECT_EQ(Sent(LevelManager::ZORBLIT_GAME_OVER_EVENT, "complete"), total);
        // level is the number from before the completion, so a value of 4 must read "Level 5".
        EXPECT_EQ(ScreenElements::FindOnCurrentScreen("Level")->GetComponent<Platform::Text>()->GetText(),
                  "Level " + std::to_string(level + 1));

        Seconds(1.0);
        ASSERT_TRUE(Press(ResultScreenTemplates::NEXT_LEVEL_BUTTON));
        EXPECT_EQ(m_events, (std::vector<std::string>{"Restart", "GameStarted"}));
        EXPECT_TRUE(TriedTheResultsInterstitial());
        EXPECT_EQ(LevelManager::Instance()->GetLevel(), level + 1);
        EXPECT_EQ(SavedInt(LevelManager::CURRENT_LEVEL), level + 1);
        // The hidden screen's half ends at once: the stack settles on the start screen.
        ASSERT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen" && !ScreenManager::Instance()->IsTransitionInProgress(); },
                             1.0));
        // One screen on the stack after each completion shows that the rounds don't pile screens
        // up.
        EXPECT_EQ(ScreenManager::Instance()->GetScreenStackCount(), 1);
    }
}

TEST_F(ResultScreensTest, SettingsWithoutTheirBlocksFallBackToTheDefaults)
{
    Boot({});
    std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    // The blocks go after Boot and before StartLevel, so the whole attempt below runs without
    // them.
    settings->levelSettings.reset();
    settings->gameplaySettings.reset();
    EXPECT_FALSE(GameOverUI::CanShowTrialItem());
    ASSERT_TRUE(AdsManager::Instance()->CanShowUserRequestedAd(GameOverUI::REWARD_ONE_LAST_CHANCE));
    // One revive per run, the level block's default.
    EXPECT_TRUE(GameOverUI::IsOneLastChanceAvailable(true));
    // With the default of one, 0 used leaves a revive and 1 used leaves none. The value then goes
    // back to 0, or the death below would offer no revive.
    SetSaved(USED, 1);
    EXPECT_FALSE(GameOverUI::IsOneLastChanceAvailable(true));
    SetSaved(USED, 0);

    StartLevel();
    DieOnTheColumn();
    Frames(6);
    ASSERT_NE(GameOver(), nullptr);
    EXPECT_TRUE(GameOver()->IsReviveOffered());
    EXPECT_EQ(ScreenElements::FindOnCurrentScreen(ResultScreenTemplates::PLAY_AGAIN_BUTTON)
                  ->FindChild("Face")->FindChild("Label")->GetComponent<Platform::Text>()->GetText(),
              "Play again") << "no gameplay block names another text";
}

// Progress is cut and not rounded: 0.456 gives 45 and 0.999 gives 99, so a level that is nearly
// done never reads 100. Values outside the range are held at its ends, -0.4 at 0 and 1.7 at 100.
// Infinity gives 0 like NaN and isn't treated as a large number.
TEST(GameOverPercentTest, TheProgressShownIsKeptWithinNoneAndAll)
{
    const struct
    {
        float progress;
        int shown;
    } cases[] = {
        {0.0f, 0}, {0.456f, 45}, {0.999f, 99}, {1.0f, 100}, {-0.4f, 0}, {1.7f, 100},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GameOverUI::PercentShown(c.progress), c.shown) << c.progress;
    }
}

} // namespace
