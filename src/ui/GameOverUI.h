#pragma once

#include "ads/AdsManager.h"
#include "ui/Screen.h"

#include <functional>
#include <memory>
#include <string>

class InventoryItemAccessor;
class UIAnimator;

namespace Platform
{
class Image;
class SceneObject;
class Text;
} // namespace Platform

// The game-over screen: how far the player got and the score, and one of three offers.
//   - The revive ("one last chance"): after the first level was ever completed, with a rewarded
//     video ready for "one_last_chance" and fewer revives used ("NUMBER_OF_ONE_LAST_CHANCE_USED")
//     than the level settings allow per run ("numberOfOneLastChancePerLevel", 1 without a level
//     block). The countdown pips run out into a new attempt from the start screen; the revive
//     button shows the video (or grants the revive at once when none is ready at the press) and
//     puts the ball back above the top remaining ring on the game screen.
//   - The free trial: with the gameplay setting "tryShowFreeTrialOnOneLastChance", the internet
//     and a ball skin the player does not own, a rewarded video "REWARD_FOR_FREE_TRIAL" rebuilds
//     the level and plays it with that skin.
//   - Neither: play again.
// Whatever the offer, exactly one way out is taken: once the player (or the countdown) has
// chosen, later presses, video answers and animation ends of the screen do nothing.
//
// Template content (SetParts): the body with the texts and the play-again button, whose
// animator plays the intros and whose rest pose is its shown pose; the offer panel, whose
// animator plays the offer in and out; inside it the revive panel (shown in the template) with
// the countdown pips and the free-trial panel (hidden in the template) with the skin's picture.
// The countdown runs only while the pips are visible, so without a revive the screen waits for
// a button.
class GameOverUI : public Screen
{
public:
    static constexpr const char* REWARD_ONE_LAST_CHANCE = "one_last_chance";
    static constexpr const char* REWARD_FOR_FREE_TRIAL = "REWARD_FOR_FREE_TRIAL";
    static constexpr const char* ANIM_DEFAULT = "Default";
    static constexpr const char* ANIM_INTROWITHONEMORECHANCE = "IntroWithOneMoreChance";
    static constexpr const char* ANIM_INTROGAMEOVER = "IntroGameOver";
    static constexpr const char* ANIM_LASTCHANCEIN = "lastChanceIn";
    static constexpr const char* ANIM_NOLASTCHANCEIN = "NoLastChanceIn";
    static constexpr const char* ANIM_TIMER = "Timer";
    static constexpr const char* ANIM_LASTCHANCENOOUT = "lastChanceNoOut";
    static constexpr const char* ANIM_LASTCHANCEYESOUT = "lastChanceYesOut";
    static constexpr const char* ANIM_NOLASTCHANCEOUT = "NoLastChanceOut";
    static constexpr const char* NO_AD_TO_SHOW_TEXT = "PopupNoConnection.NoAdToShow";
    static constexpr const char* COMPLETE_TEXT = "GameOver.Complete";
    static constexpr const char* BUTTON_SOUND = "BUTTON_POSITIVE";

    // The designer-set parts; any may be missing (what it would show is then skipped).
    struct Parts
    {
        Platform::Text* percentComplete = nullptr;
        Platform::Text* currentScore = nullptr;
        Platform::Text* noThanksText = nullptr;
        Platform::SceneObject* oneLastChance = nullptr;
        UIAnimator* gameOver = nullptr;
        UIAnimator* oneMoreChance = nullptr;
        UIAnimator* oneMoreChancePips = nullptr;
        Platform::Image* freeTrialDisplayImage = nullptr;
        Platform::SceneObject* freeTrialObject = nullptr;
    };
    void SetParts(const Parts& parts);

    // The gameplay setting "tryShowFreeTrialOnOneLastChance"; false without settings or without
    // a gameplay block.
    static bool CanShowTrialItem();
    // Whether a revive may be offered now (see above); the internet test only when asked.
    static bool IsOneLastChanceAvailable(bool includeInternetCheck);
    // The progress shown: the level's progress kept within [0, 1], in whole percent.
    static int PercentShown(float progress);

    // Chooses the offer and plays the intro of the body and the offer panel.
    void ConfigOneLastChance();
    // A ball skin of a shop product of "balls" the player does not own, drawn uniformly over the
    // listings (a skin listed twice is twice as likely); null when there is none.
    const InventoryItemAccessor* GetRandomLockedProduct() const;
    const InventoryItemAccessor* GetItemToTrial() const { return m_itemToTrial; }

    // Buttons.
    void OnOneLastChancePressed();
    void OnPlayAgainPressed();
    void FreeTrialPressed();

    // Animation and video callbacks.
    void PlayOneLastChanceCountdownAnim();
    void OneLastChancePipCountdownFinishedCallback();
    void GameOverOneMoreChanceFinished();
    void GiveOneLastChance();
    void LastChanceOutFinishedCallback();
    void OneLastChanceCallback(Core::Ads::AdsManager::VideoResult result);
    void WatchVideoForThemeCallback(Core::Ads::AdsManager::VideoResult result);
    void FreeTrial();
    static void TryShowInterstitial();

    // Whether a way out has been taken (tests and the autoplay).
    bool HasChosen() const { return m_chosen; }
    // Whether the revive is on offer: its panel is shown and nothing has been chosen yet.
    bool IsReviveOffered() const;

    void OnEnable() override;
    void OnStart() override;

private:
    static bool InternetReachable();
    // Shows the no-connection popup, with that body text when one is given.
    static void ShowNoConnection(const std::string& bodyKey = {});
    // The method on this screen, called later only while the screen lives.
    std::function<void()> Bound(void (GameOverUI::*method)());
    // Shows the rewarded video of that placement; its answer goes to the method while the
    // screen lives.
    void ShowVideo(const char* placement, void (GameOverUI::*onResult)(Core::Ads::AdsManager::VideoResult));
    // Takes the way out unless one was taken; answers whether this call took it.
    bool Choose();

    Platform::Ref<Platform::Text> m_percentComplete;
    Platform::Ref<Platform::Text> m_currentScore;
    Platform::Ref<Platform::Text> m_noThanksText;
    // Elements, not components: held weakly.
    std::weak_ptr<Platform::SceneObject> m_oneLastChance;
    Platform::Ref<UIAnimator> m_uiAnimatorGameOver;
    Platform::Ref<UIAnimator> m_uiAnimatorOneMoreChance;
    Platform::Ref<UIAnimator> m_uiAnimatorOneMoreChancePips;
    Platform::Ref<Platform::Image> m_freeTrialDisplayImage;
    std::weak_ptr<Platform::SceneObject> m_freeTrialObject;
    const InventoryItemAccessor* m_itemToTrial = nullptr;
    bool m_chosen = false;
};
