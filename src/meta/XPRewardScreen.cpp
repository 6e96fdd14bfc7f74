/*
 * Runs one showing of the level-up gift box, from the falling box to the opener's close action.
 * Config picks the item, fills the labels and starts the reveal; a tap leads to InitButtons, which
 * lays out the choices, and the final choice goes through Grant and the exit state to
 * CloseCallback. The press handlers share one gate, m_isUnlockAnimPlaying: it goes up before
 * anything slow starts, and the finish callback lowers it or leaves it up through the exit.
 * Animation and video callbacks hold a Ref, so an answer that arrives after the screen is gone
 * does nothing.
 */
#include "meta/XPRewardScreen.h"

#include "ads/Dispatcher.h"
#include "ui/PopupNoConnection.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/XPManager.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"
#include "services/NotificationRefresher.h"
#include "services/TextManager.h"
#include "ui/UIEvents.h"

#include "core/utils/StringExtensions.h"

#include "platform/App.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace
{

using Core::Analytics::Dispatcher;
using Core::Ads::AdsManager;
using Core::Localisation::TextManager;

} // namespace

void XPRewardScreen::SetParts(const Parts& parts)
{
    m_boxAnimator = parts.boxAnimator;
    m_cupName = parts.cupName;
    m_cupImage = parts.cupImage;
    m_chanceText = parts.chanceText;
    m_rerollButton = parts.rerollButton;
    m_laterButton = parts.laterButton;
    m_noThanksButton = parts.noThanksButton;
    m_equipButton = parts.equipButton;
    m_equipButtonVideoIcon = parts.equipButtonVideoIcon;
    m_buttonsGroup = parts.buttonsGroup;
}

XPRewardScreen::Parts XPRewardScreen::GetParts() const
{
    return {m_boxAnimator.Get(),    m_cupName.Get(),     m_cupImage.Get(),       m_chanceText.Get(),
            m_rerollButton.Get(),   m_laterButton.Get(), m_noThanksButton.Get(), m_equipButton.Get(),
            m_equipButtonVideoIcon.Get(), m_buttonsGroup.Get()};
}

// Needs SetParts first, for the labels and buttons it fills, and SetBoxColour first if the box is
// to be pink, since the reveal starts here. With a null itemToGivePlayer the XP manager draws the
// gift, with no client ID ruled out.
void XPRewardScreen::Config(std::function<void()> closeScreenCallBack, Item itemToGivePlayer, bool shouldEquipBeFree,
                            bool showRerollButton)
{
    const auto& settings = Core::XP::XPManager::Instance()->GetXPSettings();
    m_shouldEquipBeFree = shouldEquipBeFree;
    m_watchVideoToEquip = settings && settings->watchVideoToEquip;
    m_twoStageUnlockReroll = settings && settings->twoStageUnlockReroll;
    TryShowVideoEquipIcon();
    m_shouldShowReollButton = showRerollButton;
    m_closeCallback = std::move(closeScreenCallBack);
    // The choices appear only once the box is opened.
    Show(m_rerollButton.Get(), false);
    Show(m_laterButton.Get(), false);
    Show(m_noThanksButton.Get(), false);
    Show(m_equipButton.Get(), false);
    Show(m_buttonsGroup.Get(), false);

    PlayAudioClip(GIFT_BOX_FALLS);
    UIEvents::SendXPRewardOpened();
    m_item = itemToGivePlayer != nullptr ? std::move(itemToGivePlayer) : Core::XP::XPManager::Instance()->CalculateItemToUnlock({}, false);
    if (m_item == nullptr)
    {
        // Nothing to hand out: the opener takes over at once, and this screen shows nothing more.
        Platform::Log::Info("Level-up gift: no item left to give");
        // Stays raised, so a press that still reaches the screen returns before it can use the
        // null item.
        m_isUnlockAnimPlaying = true;
        if (m_closeCallback)
        {
            m_closeCallback();
        }
        return;
    }
    m_itemInfo = InventoryItemThemeManager::Instance()->GetItemInformation(m_item);
    ConfigPopUp();
    Platform::Log::Info("Level-up gift: " + ClientID());
    // Raised before the state is played: with no animator PlayBoxState runs the callback at once,
    // and IntroAnimFinished must find the gate up to lower it. In the other order the gate would
    // stay closed and the box could not be opened.
    m_isUnlockAnimPlaying = true;
    Platform::Ref<XPRewardScreen> self(this);
    PlayBoxState(ANIM_XPREWARDSEQUENCEREVEAL, [self] {
        if (XPRewardScreen* screen = self.Get())
        {
            screen->IntroAnimFinished();
        }
    });
}

void XPRewardScreen::IntroAnimFinished()
{
    PlayBoxState(ANIM_XPBOXATTRACTLOOP, {});
    m_isUnlockAnimPlaying = false;
}

// Fills the texts and the picture from the current item, at the start and again after a reroll.
// The name falls back in steps: the localised name when item information exists, else the item's
// own name, else its client ID.
void XPRewardScreen::ConfigPopUp()
{
    const std::string name = m_itemInfo != nullptr ? TextManager::Get(m_itemInfo->localisationKey)
                                                   : m_item->name.value_or(ClientID());
    if (Platform::Text* text = m_cupName.Get())
    {
        text->SetText(name);
    }
    if (Platform::Image* image = m_cupImage.Get())
    {
        if (m_itemInfo != nullptr && !m_itemInfo->displayImage.empty())
        {
            image->LoadSprite(m_itemInfo->displayImage);
        }
        else
        {
            image->SetSprite(nullptr);
        }
    }
    if (Platform::Text* text = m_chanceText.Get())
    {
        const auto rarity = InventoryItemManager::Instance()->GetInventoryItemRarietyWithClientID(ClientID());
        const std::string rarityName = rarity != nullptr && rarity->name ? TextManager::Get(*rarity->name) : std::string();
        const std::string category = m_itemInfo != nullptr ? TextManager::Get(m_itemInfo->categoryLocalisationKey) : std::string();
        text->SetText(Core::Utils::StringExtensions::FillPlaceholders(TextManager::Get(RARITY_TEXT), {rarityName, category}));
    }
    TryShowVideoEquipIcon();
}

void XPRewardScreen::TryShowVideoEquipIcon()
{
    Show(m_equipButtonVideoIcon.Get(), m_watchVideoToEquip && !m_shouldEquipBeFree);
}

// Accepts one tap per closed box. m_hasOpened is needed besides the gate because RewardOpenLoop
// lowers the gate when the opening ends, and a second tap would otherwise open the box again. A
// finished reroll clears it for the new box.
void XPRewardScreen::OnUnlockItemPressed()
{
    if (m_isUnlockAnimPlaying || m_hasOpened)
    {
        return;
    }
    PlayAudioClip(GIFT_BOX_SQUEEZE);
    m_isUnlockAnimPlaying = true;
    m_hasOpened = true;
    Platform::Ref<XPRewardScreen> self(this);
    PlayBoxState(ANIM_REWARDOPEN, [self] {
        if (XPRewardScreen* screen = self.Get())
        {
            screen->RewardOpenLoop();
        }
    });
    InitButtons();
}

void XPRewardScreen::RewardOpenLoop()
{
    m_isUnlockAnimPlaying = false;
}

// There are two layouts. In the two-stage flow, when a reroll can be offered, the player first
// sees only reroll and no-thanks, while equip and later wait for OnNoThanksPressed. Otherwise
// equip is there from the start, with reroll beside it if TryShowReRoll allows.
void XPRewardScreen::InitButtons()
{
    if (m_twoStageUnlockReroll && TryShowReRoll())
    {
        Show(m_noThanksButton.Get(), true);
        Show(m_equipButton.Get(), false);
        Show(m_laterButton.Get(), false);
        Show(m_buttonsGroup.Get(), true);
        return;
    }
    Show(m_noThanksButton.Get(), false);
    TryShowLaterButton();
    Show(m_equipButton.Get(), true);
    TryShowReRoll();
    Show(m_buttonsGroup.Get(), true);
}

bool XPRewardScreen::TryShowReRoll()
{
    // More than one item has to be left because the shown one is not granted yet and may still be
    // counted: a count of 1 could mean there is nothing to swap it for. The ad check comes last,
    // so it is asked only when the other conditions hold.
    const bool offered = m_shouldShowReollButton && !m_rerolled && Core::XP::XPManager::Instance()->NumberOfItemsLeftToUnlock() > 1 &&
                         Platform::App::IsInternetReachable() && AdsManager::Instance()->CanShowUserRequestedAd(REWARD_REROLL);
    Show(m_rerollButton.Get(), offered);
    return offered;
}

// Holds the later button back until enough prizes have been taken. With a delay of 3, saved counts
// 0, 1 and 2 hide it and a gift opened at count 3 shows it; the count rises only in Grant, so the
// current gift is not in it. Without settings the delay is 0 and the button shows from the first
// gift.
void XPRewardScreen::TryShowLaterButton()
{
    const auto& settings = Core::XP::XPManager::Instance()->GetXPSettings();
    const int64_t delay = settings ? settings->delayLaterButtonForXLevels : 0;
    if (GetNumberOfPrizeUnlocks() < delay)
    {
        Show(m_laterButton.Get(), false);
        m_wasEquipLaterShown = false;
        // With no later button the equip is not tied to a video either: OnEquipPressed tests
        // m_wasEquipLaterShown, and the icon has to agree with it.
        Show(m_equipButtonVideoIcon.Get(), false);
        return;
    }
    Show(m_laterButton.Get(), true);
    m_wasEquipLaterShown = true;
}

void XPRewardScreen::OnNoThanksPressed()
{
    if (m_isUnlockAnimPlaying)
    {
        return;
    }
    PlayAudioClip(AUDIO_NO_THANKS);
    Show(m_rerollButton.Get(), false);
    Show(m_noThanksButton.Get(), false);
    TryShowLaterButton();
    Show(m_equipButton.Get(), true);
    Show(m_buttonsGroup.Get(), true);
}

void XPRewardScreen::OnRerollPressed()
{
    if (!Platform::App::IsInternetReachable())
    {
        PopupNoConnection::Show();
        return;
    }
    if (m_rerolled || m_isUnlockAnimPlaying)
    {
        return;
    }
    PlayAudioClip(AUDIO_XP_REROLL);
    m_hasOpened = false;
    m_rerolled = true;
    // No other choice may run between this press and the video's answer.
    m_isUnlockAnimPlaying = true;
    Invoke(REROLL_AD_ACTION, [this] { ShowRerollAd(); }, DELAY_AFTER_REROLL_BUTTON_PRESSED);
}

void XPRewardScreen::ShowRerollAd()
{
    Platform::Ref<XPRewardScreen> self(this);
    AdsManager::Instance()->ShowUserRequestedAd(
        [self](VideoResult result) {
            if (XPRewardScreen* screen = self.Get())
            {
                screen->OnAdFinished(result);
            }
        },
        REWARD_REROLL);
}

void XPRewardScreen::OnAdFinished(VideoResult result)
{
    if (result == VideoResult::Finished)
    {
        // Copied before m_item changes, since ClientID returns a reference into the item. The old
        // ID is also the one the draw is told not to award, and CloseCallback reports it.
        m_oldClientIDOfReward = ClientID();
        Item replacement = Core::XP::XPManager::Instance()->CalculateItemToUnlock(m_oldClientIDOfReward, true);
        if (replacement != nullptr)
        {
            m_item = std::move(replacement);
            m_itemInfo = InventoryItemThemeManager::Instance()->GetItemInformation(m_item);
            ConfigPopUp();
        }
        m_isUnlockAnimPlaying = false;
        PlayBoxState(ANIM_XPREWARDSEQUENCEREVEAL, {});
    }
    else
    {
        m_isUnlockAnimPlaying = false;
        m_rerolled = false;
    }
    m_hasOpened = false;
    Show(m_rerollButton.Get(), false);
}

void XPRewardScreen::OnClosePressed()
{
    if (m_isUnlockAnimPlaying)
    {
        return;
    }
    m_isUnlockAnimPlaying = true;
    PlayAudioClip(AUDIO_XP_AUDIO_BACK);
    m_didEquip = false;
    SendPrizeAwarded(false);
    Grant();
    Core::Notifications::NotificationRefresher::Instance()->SendLocalNotification(ClientID(), INVENTORY);
    Platform::Ref<XPRewardScreen> self(this);
    PlayBoxState(ANIM_XPREWARDSEQUENCEEXIT, [self] {
        if (XPRewardScreen* screen = self.Get())
        {
            screen->CloseCallback();
        }
    });
}

void XPRewardScreen::OnEquipPressed()
{
    if (m_isUnlockAnimPlaying)
    {
        return;
    }
    m_isUnlockAnimPlaying = true;
    PlayAudioClip(AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED);
    SendPrizeAwarded(m_didEquip);
    AdsManager* ads = AdsManager::Instance();
    // The video is asked for only when the setting is on, there is a connection, the later button
    // was offered, an ad can be shown and the equip is not free. If one of these fails the item is
    // equipped at once, so a player without a connection is not held up.
    if (m_watchVideoToEquip && Platform::App::IsInternetReachable() && m_wasEquipLaterShown && ads->CanShowUserRequestedAd(EQUIP_VIDEO_LOCATION) &&
        !m_shouldEquipBeFree)
    {
        Platform::Ref<XPRewardScreen> self(this);
        ads->ShowUserRequestedAd(
            [self](VideoResult result) {
                if (XPRewardScreen* screen = self.Get())
                {
                    screen->OnVideoToEquipAdFinished(result);
                }
            },
            EQUIP_VIDEO_LOCATION);
        return;
    }
    EquipItem();
}

// Only a skipped video withholds the equip. Any other answer, including one that is not Finished,
// goes on to EquipItem, with the gate still up from the press so that no second press can grant
// the item again.
void XPRewardScreen::OnVideoToEquipAdFinished(VideoResult result)
{
    if (result == VideoResult::Skipped)
    {
        // The choices come back, so the player is never left on a screen that takes no press.
        m_isUnlockAnimPlaying = false;
        TryShowLaterButton();
        Show(m_equipButton.Get(), true);
        Show(m_buttonsGroup.Get(), true);
        return;
    }
    EquipItem();
}

void XPRewardScreen::EquipItem()
{
    m_didEquip = true;
    SendPrizeAwarded(true);
    Grant();
    InventoryItemThemeManager::Instance()->EquipItem(m_item);
    Platform::Ref<XPRewardScreen> self(this);
    PlayBoxState(ANIM_XPREWARDSEQUENCEEXIT, [self] {
        if (XPRewardScreen* screen = self.Get())
        {
            screen->CloseCallback();
        }
    });
    UIEvents::SendXPRewardEquip(m_itemInfo != nullptr ? m_itemInfo->category : std::string());
    Dispatcher::SendEvent(COSMETICS_CHANGED_EVENT, "location", JsonValue("game"));
}

// Shared end of both choices: adds one of the item by its code and raises the saved count that
// TryShowLaterButton reads. It must run once per showing, as each call counts a prize.
void XPRewardScreen::Grant()
{
    MutationHistoryManager::Instance()->DoInventoryTransaction(m_item->code.value_or(std::string()), 1);
    IncNumberOfPrizeUnlocks();
}

void XPRewardScreen::CloseCallback()
{
    UIEvents::SendXPRewardClosed();
    // Reported only after a finished reroll, as other video answers reset the flag. If no
    // replacement was found the item is unchanged, and the new and old IDs are equal.
    if (m_rerolled)
    {
        Dispatcher::SendEvent(PRIZE_REROLL_EVENT, {{"product_id_new", JsonValue(ClientID())},
                                                   {"product_id_old", JsonValue(m_oldClientIDOfReward)},
                                                   {"equip", JsonValue(m_didEquip ? 1 : 0)},
                                                   {"unlock_offered", JsonValue(UnlockOffered())}});
    }
    if (m_closeCallback)
    {
        m_closeCallback();
    }
}

void XPRewardScreen::SendPrizeAwarded(bool equip)
{
    Dispatcher::SendEvent(PRIZE_AWARDED_EVENT, {{"xp_level", JsonValue(Core::XP::XPManager::Instance()->GetLevel())},
                                                {"product_id", JsonValue(ClientID())},
                                                {"equip", JsonValue(equip ? 1 : 0)},
                                                {"later_shown", JsonValue(m_wasEquipLaterShown ? 1 : 0)},
                                                {"unlock_offered", JsonValue(UnlockOffered())}});
}

std::string XPRewardScreen::UnlockOffered() const
{
    return m_twoStageUnlockReroll ? "two_step" : "default";
}

// Picks the state name by box colour, index 1 for pink and 0 otherwise, matching the name pairs
// and the loop in BoxController. Without an animator the callback runs inside this call, so the
// flags it changes have to be set beforehand.
void XPRewardScreen::PlayBoxState(const std::array<const char*, 2>& states, std::function<void()> onFinished)
{
    const char* state = states[m_boxColour == BoxColours::PINK ? 1 : 0];
    if (UIAnimator* animator = m_boxAnimator.Get())
    {
        animator->PlayAnimation(state, std::move(onFinished));
    }
    else if (onFinished)
    {
        onFinished();
    }
}

const std::string& XPRewardScreen::ClientID() const
{
    static const std::string none;
    return m_item != nullptr && m_item->clientID ? *m_item->clientID : none;
}

void XPRewardScreen::Show(Platform::RectTransform* part, bool shown)
{
    if (part != nullptr)
    {
        part->Object()->SetActive(shown);
    }
}

int64_t XPRewardScreen::GetNumberOfPrizeUnlocks()
{
    return Core::Utils::SaveDataManager::GetLong(Core::Utils::BucketXP::NUMBER_OF_PRIZE_UNLOCKS, 0);
}

void XPRewardScreen::IncNumberOfPrizeUnlocks()
{
    Core::Utils::SaveDataManager::SetLong(Core::Utils::BucketXP::NUMBER_OF_PRIZE_UNLOCKS, GetNumberOfPrizeUnlocks() + 1);
}

void XPRewardScreen::OnDisable()
{
    // A pending action means the video has not been requested. Once it has been, the flags are
    // left alone, because OnAdFinished will settle them.
    if (IsInvoking(REROLL_AD_ACTION))
    {
        // The video was never asked for: the reroll is given back with the presses.
        CancelInvoke(REROLL_AD_ACTION);
        m_rerolled = false;
        m_isUnlockAnimPlaying = false;
    }
    Screen::OnDisable();
}

void XPRewardScreen::OnDestroy()
{
    CancelInvoke(REROLL_AD_ACTION);
    Screen::OnDestroy();
}
