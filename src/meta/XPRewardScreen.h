#pragma once

#include "ads/AdsManager.h"
#include "ui/Screen.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class InventoryItemAccessor;

namespace GrovikObjects
{
class InventoryItem;
}

namespace Platform
{
class Image;
class RectTransform;
class Text;
} // namespace Platform

// The level-up gift box. The box falls in (presses are ignored) and waits; a tap opens it on
// the reward item (XPManager's choice unless the opener gives one) and lays out the choices:
// equip now, take it for later, or (once, for a rewarded video) swap it for another. Either way
// the item is granted through the change log, the prizes-taken count ("number_of_prize_unlocks")
// rises, analytics are sent and the exit animation ends in the opener's close action.
//
// Presses are ignored while an animation, a video or the exit runs. Without a reward item the
// close action runs at once and nothing else happens. A reroll blocks presses from its press to
// the video's answer; its delayed video request goes with the screen. A finished reroll shows a
// new item (one that differs from the shown one; when none is left the shown one stays) in a
// closed box; any other answer gives the reroll back. A skipped equip video gives the choices
// back. The box's states are played on the box animator of the template.
class XPRewardScreen : public Screen
{
public:
    enum class BoxColours : int32_t
    {
        YELLOW = 0,
        PINK = 1,
    };

    static constexpr const char* PREFAB_NAME = "Prefabs/Screens/XPRewardScreen";
    static constexpr const char* REWARD_REROLL = "RewardReroll";
    static constexpr const char* EQUIP_VIDEO_LOCATION = "customise_screen_equip_reward_ad";
    static constexpr const char* INVENTORY = "inventory";
    static constexpr float DELAY_AFTER_REROLL_BUTTON_PRESSED = 0.5f;

    static constexpr const char* GIFT_BOX_FALLS = "GIFT_BOX_FALLS";
    static constexpr const char* GIFT_BOX_SQUEEZE = "GIFT_BOX_SQUEEZE";
    static constexpr const char* AUDIO_XP_REROLL = "AUDIO_XP_REROLL";
    static constexpr const char* AUDIO_NO_THANKS = "AUDIO_NO_THANKS";
    static constexpr const char* AUDIO_XP_AUDIO_BACK = "AUDIO_XP_AUDIO_BACK";
    static constexpr const char* AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED = "AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED";

    static constexpr std::array<const char*, 2> ANIM_XPREWARDSEQUENCEREVEAL = {"XPRewardSequenceReveal", "PinkXPRewardSequenceReveal"};
    static constexpr std::array<const char*, 2> ANIM_XPBOXATTRACTLOOP = {"XPBoxAttractLoop", "PinkXPBoxAttractLoop"};
    static constexpr std::array<const char*, 2> ANIM_REWARDOPEN = {"RewardOpen", "PinkRewardOpen"};
    static constexpr std::array<const char*, 2> ANIM_XPREWARDSEQUENCEEXIT = {"XPRewardSequenceExit", "PinkXPRewardSequenceExit"};

    static constexpr const char* RARITY_TEXT = "XPRewardScreen.RarityItem";
    static constexpr const char* PRIZE_AWARDED_EVENT = "prize_awarded";
    static constexpr const char* PRIZE_REROLL_EVENT = "prize_reroll";
    static constexpr const char* COSMETICS_CHANGED_EVENT = "costmetics_changed";

    using Item = std::shared_ptr<GrovikObjects::InventoryItem>;
    using VideoResult = Core::Ads::AdsManager::VideoResult;

    // The template's parts; every control may be absent except the box animator.
    struct Parts
    {
        UIAnimator* boxAnimator = nullptr;
        Platform::Text* cupName = nullptr;
        Platform::Image* cupImage = nullptr;
        Platform::Text* chanceText = nullptr;
        Platform::RectTransform* rerollButton = nullptr;
        Platform::RectTransform* laterButton = nullptr;
        Platform::RectTransform* noThanksButton = nullptr;
        Platform::RectTransform* equipButton = nullptr;
        Platform::RectTransform* equipButtonVideoIcon = nullptr;
        Platform::RectTransform* buttonsGroup = nullptr;
    };
    void SetParts(const Parts& parts);

    virtual void Config(std::function<void()> closeScreenCallBack, Item itemToGivePlayer, bool shouldEquipBeFree,
                        bool showRerollButton);
    virtual void SetBoxColour(BoxColours colour) { m_boxColour = colour; }

    void OnUnlockItemPressed();
    void OnRerollPressed();
    void OnNoThanksPressed();
    void OnEquipPressed();
    void OnClosePressed();

    void IntroAnimFinished();
    void RewardOpenLoop();
    void CloseCallback();
    void OnAdFinished(VideoResult result);
    void OnVideoToEquipAdFinished(VideoResult result);

    const Item& GetItem() const { return m_item; }
    const InventoryItemAccessor* GetItemInfo() const { return m_itemInfo; }
    bool HasOpened() const { return m_hasOpened; }
    bool IsUnlockAnimPlaying() const { return m_isUnlockAnimPlaying; }
    bool WasRerolled() const { return m_rerolled; }
    bool DidEquip() const { return m_didEquip; }
    Parts GetParts() const;

    static int64_t GetNumberOfPrizeUnlocks();

    void OnDisable() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    static constexpr const char* REROLL_AD_ACTION = "ShowRerollAd";

    void ConfigPopUp();
    void TryShowVideoEquipIcon();
    void InitButtons();
    bool TryShowReRoll();
    void TryShowLaterButton();
    void ShowRerollAd();
    void EquipItem();
    void Grant();
    void SendPrizeAwarded(bool equip);
    void PlayBoxState(const std::array<const char*, 2>& states, std::function<void()> onFinished);
    const std::string& ClientID() const;
    std::string UnlockOffered() const;
    static void Show(Platform::RectTransform* part, bool shown);
    static void IncNumberOfPrizeUnlocks();

    Platform::Ref<UIAnimator> m_boxAnimator;
    Platform::Ref<Platform::Text> m_cupName;
    Platform::Ref<Platform::Image> m_cupImage;
    Platform::Ref<Platform::Text> m_chanceText;
    Platform::Ref<Platform::RectTransform> m_rerollButton;
    Platform::Ref<Platform::RectTransform> m_laterButton;
    Platform::Ref<Platform::RectTransform> m_noThanksButton;
    Platform::Ref<Platform::RectTransform> m_equipButton;
    Platform::Ref<Platform::RectTransform> m_equipButtonVideoIcon;
    Platform::Ref<Platform::RectTransform> m_buttonsGroup;

    std::function<void()> m_closeCallback;
    Item m_item;
    const InventoryItemAccessor* m_itemInfo = nullptr;
    bool m_rerolled = false;
    bool m_didEquip = false;
    std::string m_oldClientIDOfReward;
    bool m_isUnlockAnimPlaying = false;
    bool m_hasOpened = false;
    bool m_wasEquipLaterShown = false;
    bool m_shouldEquipBeFree = false;
    bool m_watchVideoToEquip = false;
    bool m_shouldShowReollButton = false;
    bool m_twoStageUnlockReroll = false;
    BoxColours m_boxColour = BoxColours::YELLOW;
};
