#pragma once

#include "ads/AdsManager.h"
#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <cstdint>
#include <memory>

namespace GrovikObjects
{
class InventoryItem;
}
namespace Platform
{
class Image;
class RectTransform;
class Text;
}
class InventoryItemAccessor;

// One item of the XP system's customise screen: its picture and title, or a lock while the
// player does not own it; an equipped mark; an equip button (with a video mark when equipping
// asks for a video); a new-item badge while the item has an entry at "inventory".
//
// State (re-derived by Refresh, nothing without a descriptor): a category's default item is
// EQUIPPED when it is equipped or nothing of its category is, else UNLOCKED; any other item is
// EQUIPPED when owned and equipped, UNLOCKED when owned, else LOCKED.
//
// A press acts only on an UNLOCKED cell: it equips the item, first after a rewarded video at
// "customise_screen_equip" when the cell was configured so, online, with a video ready. The
// video's answer reaches the cell only while it lives: Skipped leaves it as it was, any other
// answer equips. Equipping stores the item in the theme manager, marks the cell EQUIPPED and
// raises UIEvents ItemEquipped.
class InventoryItemCellBase : public Core::BaseBehaviour
{
public:
    enum class CellState : int32_t
    {
        LOCKED = 0,
        UNLOCKED = 1,
        EQUIPPED = 2,
        REWARD = 3,
        NUM = 4,
    };

    static constexpr const char* INVENTORY = "inventory";
    static constexpr const char* EQUIP_VIDEO_LOCATION = "customise_screen_equip";
    static constexpr float LOCKED_PICTURE_ALPHA = 0.3f;

    using Item = std::shared_ptr<GrovikObjects::InventoryItem>;
    using VideoResult = Core::Ads::AdsManager::VideoResult;

    // The template's parts; any may be missing.
    struct Parts
    {
        Platform::RectTransform* unlockedOverlay = nullptr;
        Platform::RectTransform* equippedOverlay = nullptr;
        Platform::RectTransform* titleLockedImage = nullptr;
        Platform::RectTransform* equipButtonVideoIcon = nullptr;
        Platform::RectTransform* equipButton = nullptr;
        Platform::Text* title = nullptr;
        Platform::Image* image = nullptr;
    };
    void SetParts(const Parts& parts);

    virtual void Config(Item item, bool watchVideoToEquip);
    virtual void SetLocked();
    virtual void SetUnlocked();
    virtual void SetEquipped();
    // The look of a cell inside a reward presentation.
    virtual void SetRewardScreen();
    virtual void EquipItem();

    void SetState();
    void SetState(CellState state) { m_state = state; }
    CellState GetState() const { return m_state; }
    void Refresh() { SetState(); }
    void OnCellPressed();
    void CheckRewardVideoToEquip();
    void OnVideoToEquipAdFinished(VideoResult result);
    void SetNotificationWidget();
    static bool IsItemUnlocked(const Item& item);

    const Item& GetItem() const { return m_item; }
    const InventoryItemAccessor* GetItemInfo() const { return m_itemInfo; }
    bool WatchVideoToEquip() const { return m_watchVideoToEquip; }

    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    static void Show(const Platform::Ref<Platform::RectTransform>& part, bool shown);
    void ShowTitle(bool shown);
    void SetPictureAlpha(float alpha);

    Platform::Ref<Platform::RectTransform> m_unlockedOverlay;
    Platform::Ref<Platform::RectTransform> m_equippedOverlay;
    Platform::Ref<Platform::RectTransform> m_titleLockedImage;
    Platform::Ref<Platform::RectTransform> m_equipButtonVideoIcon;
    Platform::Ref<Platform::RectTransform> m_equipButton;
    Platform::Ref<Platform::Text> m_title;
    Platform::Ref<Platform::Image> m_image;

    CellState m_state = CellState::LOCKED;
    Item m_item;
    const InventoryItemAccessor* m_itemInfo = nullptr;
    bool m_watchVideoToEquip = false;
};
