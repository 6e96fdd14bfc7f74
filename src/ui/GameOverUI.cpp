/*
 * Runs the game-over screen: it shows progress and score, offers a revive, a trial item or
 * neither, and carries out what the player picks. OnEnable fills the texts; OnStart records the
 * game over and lets ConfigOneLastChance pick the offer, whose animations lead through callbacks
 * to the countdown and, when that runs out, to a new game. Button presses, video results and
 * finished animations can arrive in any order, so each way out passes through Choose, which lets
 * only the first one act.
 */
#include "ui/GameOverUI.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/ListExtensions.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/ScoreManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/ObjectiveEvents.h"
#include "meta/ProductExtensions.h"
#include "meta/ProductManager.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "meta/ZorblitThemeUtils.h"
#include "meta/objects/Product.h"
#include "services/TextManager.h"
#include "ui/FTUE.h"
#include "ui/PopupNoConnection.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/App.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using Core::Ads::AdsManager;
using Core::Utils::SaveDataManager;

void ReportQuest(const char* objective, int value)
{
    if (Quests::QuestSystem* quests = Quests::QuestSystem::Instance())
    {
        quests->SendQuestObjectiveEvent(objective, Quests::TargetValueMetadata(value));
    }
}

// Without an ads manager the answer is false. ShowVideo relies on this check, as it uses the
// manager without testing for null.
bool CanShowVideo(const char* placement)
{
    AdsManager* ads = AdsManager::Instance();
    return ads != nullptr && ads->CanShowUserRequestedAd(placement);
}

// The lock ends with this function, so the pointer answered does not keep the object alive: use it
// at once and do not store it.
Platform::SceneObject* Live(const std::weak_ptr<Platform::SceneObject>& object)
{
    const std::shared_ptr<Platform::SceneObject> locked = object.lock();
    return locked != nullptr && !locked->IsDestroyed() ? locked.get() : nullptr;
}

// With no animator, the continuation runs before this call returns, so callers must have their own
// state settled first. An empty continuation is allowed.
void PlayOn(UIAnimator* animator, const char* state, std::function<void()> then)
{
    if (animator != nullptr)
    {
        animator->PlayAnimation(state, std::move(then));
    }
    else if (then)
    {
        // Without the element the flow goes on as it would after its state.
        then();
    }
}

} // namespace

void GameOverUI::SetParts(const Parts& parts)
{
    m_percentComplete = parts.percentComplete;
    m_currentScore = parts.currentScore;
    m_noThanksText = parts.noThanksText;
    // Kept weak and read through Live, so an object destroyed before the screen reads as null.
    m_oneLastChance = parts.oneLastChance != nullptr ? parts.oneLastChance->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
    m_uiAnimatorGameOver = parts.gameOver;
    m_uiAnimatorOneMoreChance = parts.oneMoreChance;
    m_uiAnimatorOneMoreChancePips = parts.oneMoreChancePips;
    m_freeTrialDisplayImage = parts.freeTrialDisplayImage;
    m_freeTrialObject = parts.freeTrialObject != nullptr ? parts.freeTrialObject->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
}

bool GameOverUI::InternetReachable()
{
    return Platform::App::Reachability() != Platform::NetworkReachability::NotReachable;
}

bool GameOverUI::CanShowTrialItem()
{
    const std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    return settings != nullptr && settings->gameplaySettings && settings->gameplaySettings->tryShowFreeTrialOnOneLastChance;
}

// True after the first-play state, with a video ready and revives left for the level. With one
// allowed, a used count of 0 passes and 1 does not. The caller can leave out the connection check
// to handle being offline itself.
bool GameOverUI::IsOneLastChanceAvailable(bool includeInternetCheck)
{
    if (!FTUE::GetDone())
    {
        return false;
    }
    if (!CanShowVideo(REWARD_ONE_LAST_CHANCE))
    {
        return false;
    }
    if (includeInternetCheck && !InternetReachable())
    {
        return false;
    }
    // Without a level block the block's default allows one revive.
    const std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    const int allowed = ZorblitGameSettings::GetLevelSettings(settings.get()).numberOfOneLastChancePerLevel;
    return SaveDataManager::GetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED) < allowed;
}

int GameOverUI::PercentShown(float progress)
{
    // A level whose ring count went wrong must not show -300% or 140%.
    if (!std::isfinite(progress))
    {
        progress = 0.0f;
    }
    progress = std::clamp(progress, 0.0f, 1.0f);
    // Truncated, not rounded: 0.999 shows as 99, so 100 appears only for a full level.
    return static_cast<int>(progress * 100.0f);
}

void GameOverUI::OnEnable()
{
    Screen::OnEnable();
    const RingSpawner* spawner = RingSpawner::Instance();
    if (Platform::Text* percent = m_percentComplete.Get())
    {
        // Without a spawner the text shows 0%.
        const int shown = PercentShown(spawner != nullptr ? spawner->GetPercentComplete() : 0.0f);
        percent->SetText(std::to_string(shown) + "% " + Core::Localisation::TextManager::Get(COMPLETE_TEXT));
    }
    if (Platform::Text* score = m_currentScore.Get())
    {
        const ScoreManager* scores = ScoreManager::Instance();
        score->SetText(std::to_string(scores != nullptr ? scores->score() : 0));
    }
}

void GameOverUI::OnStart()
{
    Screen::OnStart();
    // Raised before the quest report below, so that the value sent includes this game over.
    ++Quests::ObjectiveEvents::GameOverCountPerLevel;
    SaveDataManager::SetInt(Core::Utils::BucketProgress::LEVELS_COMPLETED_WITHOUT_DYING, 0);
    ReportQuest(Quests::ObjectiveEvents::GET_X_GAMEOVER_IN_A_LEVEL, Quests::ObjectiveEvents::GameOverCountPerLevel);
    ConfigOneLastChance();
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->SendGameOverEvent(false);
    }
    const std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
    // A gameplay block without the key leaves the button's own text.
    if (settings != nullptr && settings->gameplaySettings && settings->gameplaySettings->oneLastChanceText)
    {
        if (Platform::Text* noThanks = m_noThanksText.Get())
        {
            noThanks->SetText(Core::Localisation::TextManager::Get(*settings->gameplaySettings->oneLastChanceText));
        }
    }
}

// Picks one of three offers: the revive, the trial of a locked ball, or a plain game over. The
// revive comes first; the trial needs a connection, the finished first-play state, its setting and
// an item to show.
void GameOverUI::ConfigOneLastChance()
{
    const bool trial = CanShowTrialItem();
    const bool net = InternetReachable();
    const auto countdown = Bound(&GameOverUI::PlayOneLastChanceCountdownAnim);
    // With the trial setting off, being offline already fails this check. With it on the check is
    // skipped, which is how the offline branch below can be reached.
    if (IsOneLastChanceAvailable(!trial))
    {
        if (net)
        {
            PlayOn(m_uiAnimatorGameOver.Get(), ANIM_INTROWITHONEMORECHANCE, {});
            if (Platform::SceneObject* revive = Live(m_oneLastChance))
            {
                revive->SetActive(true);
            }
            PlayOn(m_uiAnimatorOneMoreChance.Get(), ANIM_LASTCHANCEIN, countdown);
            if (Platform::SceneObject* freeTrial = Live(m_freeTrialObject))
            {
                freeTrial->SetActive(false);
            }
        }
        else
        {
            // Offline with the trial setting on: the revive stays offered (its button tells the
            // player to connect) and the body keeps its shown pose.
            PlayOn(m_uiAnimatorOneMoreChance.Get(), ANIM_NOLASTCHANCEIN, countdown);
        }
        return;
    }

    // Drawn only when no revive is offered. The choice is kept in the member because FreeTrial
    // uses it later, after the video, and must equip the same item whose picture was shown.
    m_itemToTrial = GetRandomLockedProduct();
    // No revive on offer: its panel (shown in the template) goes, and with it the countdown.
    if (Platform::SceneObject* revive = Live(m_oneLastChance))
    {
        revive->SetActive(false);
    }
    if (net && FTUE::GetDone() && trial && m_itemToTrial != nullptr)
    {
        PlayOn(m_uiAnimatorGameOver.Get(), ANIM_INTROWITHONEMORECHANCE, {});
        if (Platform::SceneObject* freeTrial = Live(m_freeTrialObject))
        {
            freeTrial->SetActive(true);
        }
        if (Platform::Image* picture = m_freeTrialDisplayImage.Get())
        {
            picture->LoadSprite(m_itemToTrial->displayImage);
        }
    }
    else
    {
        if (Platform::SceneObject* freeTrial = Live(m_freeTrialObject))
        {
            freeTrial->SetActive(false);
        }
        PlayOn(m_uiAnimatorGameOver.Get(), ANIM_INTROGAMEOVER, {});
    }
    // The countdown is still passed on, but PlayOneLastChanceCountdownAnim returns without
    // starting when its pips are not active in the hierarchy.
    PlayOn(m_uiAnimatorOneMoreChance.Get(), ANIM_NOLASTCHANCEIN, countdown);
}

// Collects the descriptors of the balls still locked across the shop's products and draws one. A
// code that appears in two products is entered twice. Null when one of the four managers is
// missing.
const InventoryItemAccessor* GameOverUI::GetRandomLockedProduct() const
{
    ProductManager* products = ProductManager::Instance();
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    ZorblitThemeUtils* skins = ZorblitThemeUtils::Instance();
    if (products == nullptr || inventory == nullptr || themes == nullptr || skins == nullptr)
    {
        return nullptr;
    }
    std::vector<const InventoryItemAccessor*> candidates;
    for (const auto& product : products->GetAllShopProducts(ZorblitThemeUtils::BALL_CATEGORY_ID, false))
    {
        if (!product)
        {
            continue;
        }
        for (const std::string& code : ProductExtensions::GetInventoryItemCodes(*product))
        {
            const InventoryItemAccessor* descriptor = themes->GetItemInformation(inventory->GetInventoryItem(code));
            // The category is checked again for each item, as a product listed under balls may
            // also carry items of another category.
            if (descriptor != nullptr && descriptor->category == ZorblitThemeUtils::BALL_CATEGORY_ID &&
                !skins->IsItemUnlocked(*descriptor))
            {
                candidates.push_back(descriptor);
            }
        }
    }
    return ListExtensions::GetRandom(candidates);
}

// False as soon as a choice is made, even while the revive panel is still active and playing its
// way out.
bool GameOverUI::IsReviveOffered() const
{
    const Platform::SceneObject* revive = Live(m_oneLastChance);
    return !m_chosen && revive != nullptr && revive->ActiveInHierarchy();
}

void GameOverUI::PlayOneLastChanceCountdownAnim()
{
    UIAnimator* pips = m_uiAnimatorOneMoreChancePips.Get();
    // The player may have chosen while the intro was playing; starting the timer then would run a
    // countdown for a settled screen.
    if (m_chosen || pips == nullptr || !pips->Object()->ActiveInHierarchy())
    {
        return;
    }
    pips->PlayAnimation(ANIM_TIMER, Bound(&GameOverUI::OneLastChancePipCountdownFinishedCallback));
}

void GameOverUI::OneLastChancePipCountdownFinishedCallback()
{
    // Without this, a timer ending after a choice would play the refusal over the accepted revive.
    if (m_chosen)
    {
        return;
    }
    // The choice is not taken here but in GameOverOneMoreChanceFinished, so a press while this
    // state plays can still win.
    PlayOn(m_uiAnimatorOneMoreChance.Get(), ANIM_LASTCHANCENOOUT, Bound(&GameOverUI::GameOverOneMoreChanceFinished));
}

// The end of an unanswered countdown, treated like a press on play again. If a button was quicker,
// Choose fails and nothing happens.
void GameOverUI::GameOverOneMoreChanceFinished()
{
    if (!Choose())
    {
        return;
    }
    TryShowInterstitial();
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->PlayAgain(true);
    }
}

// Wraps a method as a callback that holds a reference instead of a bare this: animations can
// finish after the screen is gone, and the call is then dropped.
std::function<void()> GameOverUI::Bound(void (GameOverUI::*method)())
{
    Platform::Ref<GameOverUI> self(this);
    return [self, method] {
        if (GameOverUI* screen = self.Get())
        {
            (screen->*method)();
        }
    };
}

// Call only after CanShowVideo has answered true. The result comes back through a reference, so it
// is dropped if the screen went away during the video.
void GameOverUI::ShowVideo(const char* placement, void (GameOverUI::*onResult)(AdsManager::VideoResult))
{
    Platform::Ref<GameOverUI> self(this);
    AdsManager::Instance()->ShowUserRequestedAd(
        [self, onResult](AdsManager::VideoResult result) {
            if (GameOverUI* screen = self.Get())
            {
                (screen->*onResult)(result);
            }
        },
        placement);
}

// Answers true once in the life of the screen. The flag is not reset here, so take it only when
// the action is sure to follow.
bool GameOverUI::Choose()
{
    if (m_chosen)
    {
        return false;
    }
    m_chosen = true;
    return true;
}

void GameOverUI::OnOneLastChancePressed()
{
    // Only looks at the flag and does not take it: the video may still be broken off, and the
    // player must then be able to choose again.
    if (m_chosen)
    {
        return;
    }
    PlayAudioClip(BUTTON_SOUND);
    if (!InternetReachable())
    {
        // The countdown goes on.
        ShowNoConnection();
        return;
    }
    // Stopped only after the connection check has passed, so that the time does not run out behind
    // the video.
    if (UIAnimator* pips = m_uiAnimatorOneMoreChancePips.Get())
    {
        pips->StopAnimator();
    }
    if (CanShowVideo(REWARD_ONE_LAST_CHANCE))
    {
        ShowVideo(REWARD_ONE_LAST_CHANCE, &GameOverUI::OneLastChanceCallback);
        return;
    }
    // A video was ready when the offer was made but is not now: the revive is given without one.
    GiveOneLastChance();
}

void GameOverUI::OneLastChanceCallback(AdsManager::VideoResult result)
{
    // With another result the choice stays open, so play again still works.
    if (result == AdsManager::VideoResult::Finished)
    {
        GiveOneLastChance();
    }
}

void GameOverUI::GiveOneLastChance()
{
    // Taken at the moment of the reward, so a second result cannot give a second revive.
    if (!Choose())
    {
        return;
    }
    PlayOn(m_uiAnimatorOneMoreChance.Get(), ANIM_LASTCHANCEYESOUT, Bound(&GameOverUI::LastChanceOutFinishedCallback));
}

// Runs once the panel has played its way out. The revive is counted here and not at the press;
// IsOneLastChanceAvailable compares this count with the level's limit at the next game over.
void GameOverUI::LastChanceOutFinishedCallback()
{
    const int used = SaveDataManager::GetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED);
    SaveDataManager::SetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED, used + 1);
    if (RingSpawner* spawner = RingSpawner::Instance())
    {
        spawner->ContinueFromOneLastChance();
    }
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->ContinueFromOneLastChance();
    }
    GameEvents::SendContinueOneLastChanceEvent();
    ReportQuest(Quests::ObjectiveEvents::USE_X_REVIVES, 1);
}

void GameOverUI::OnPlayAgainPressed()
{
    if (!Choose())
    {
        return;
    }
    // A player still in the first-play state gets no interstitial.
    if (FTUE::GetDone())
    {
        TryShowInterstitial();
    }
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->PlayAgain(true);
    }
    PlayAudioClip(BUTTON_SOUND);
}

void GameOverUI::TryShowInterstitial()
{
    if (AdsManager* ads = AdsManager::Instance())
    {
        // The callback is empty, so nothing waits for the ad: callers go straight on to the new
        // game.
        ads->TryToShowInterstitial(ZorblitGameSettingsManager::INTERSTITAL_GAMEOVER, {});
    }
}

void GameOverUI::FreeTrialPressed()
{
    if (m_chosen)
    {
        return;
    }
    if (!InternetReachable())
    {
        ShowNoConnection();
        return;
    }
    // Unlike the revive, the trial is not given away when no video is ready; the popup explains
    // this with its own text.
    if (!CanShowVideo(REWARD_FOR_FREE_TRIAL))
    {
        ShowNoConnection(NO_AD_TO_SHOW_TEXT);
        return;
    }
    ShowVideo(REWARD_FOR_FREE_TRIAL, &GameOverUI::WatchVideoForThemeCallback);
}

void GameOverUI::WatchVideoForThemeCallback(AdsManager::VideoResult result)
{
    if (result == AdsManager::VideoResult::Finished)
    {
        FreeTrial();
    }
}

void GameOverUI::FreeTrial()
{
    // The item is tested first, so that a missing one does not use up the choice and block the
    // other buttons.
    if (m_itemToTrial == nullptr || !Choose())
    {
        return;
    }
    // The descriptor stays owned by the theme manager; copy what outlives this screen.
    const InventoryItemAccessor& item = *m_itemToTrial;
    const std::string clientID = item.clientID;
    if (RingSpawner* spawner = RingSpawner::Instance())
    {
        // The old rings go before the level is built again. Without a level manager, level 0 is
        // built.
        spawner->DestroyRings();
        const LevelManager* levels = LevelManager::Instance();
        spawner->CreateLevel(levels != nullptr ? levels->GetLevel() : 0);
    }
    // The level starts afresh, so its revives are available again.
    SaveDataManager::SetInt(Core::Utils::BucketProgress::NUMBER_OF_ONE_LAST_CHANCE_USED, 0);
    UIEvents::SendItemEquipped(item);
    GameEvents::SendGameStartedEvent();
    if (ZorblitThemeUtils* skins = ZorblitThemeUtils::Instance())
    {
        skins->EquipTryTrialSkin(clientID, true);
    }
    // Comes last because it replaces all the screens, this one included.
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
}

void GameOverUI::ShowNoConnection(const std::string& bodyKey)
{
    PopupNoConnection::Show(bodyKey);
}
