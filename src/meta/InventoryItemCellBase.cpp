/*
 * Shows one inventory item as a cell and lets the player equip it, after a video where one is
 * asked for. Config looks up the item's descriptor, fills in title and picture, and has SetState
 * choose between locked, unlocked and equipped from the inventory and theme managers. The chosen
 * state sets which parts are visible and also decides whether a press does anything. A press on an
 * unlocked cell leads through the optional video to EquipItem, which updates the state and sends
 * the event.
 */
#include "meta/InventoryItemCellBase.h"

#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/objects/InventoryItem.h"
#include "services/NotificationWidget.h"
#include "services/TextManager.h"
#include "ui/UIEvents.h"

#include "platform/App.h"
#include "platform/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

void InventoryItemCellBase::SetParts(const Parts& parts)
{
    m_unlockedOverlay = parts.unlockedOverlay;
    m_equippedOverlay = parts.equippedOverlay;
    m_titleLockedImage = parts.titleLockedImage;
    m_equipButtonVideoIcon = parts.equipButtonVideoIcon;
    m_equipButton = parts.equipButton;
    m_title = parts.title;
    m_image = parts.image;
}

void InventoryItemCellBase::Config(Item item, bool watchVideoToEquip)
{
    m_item = std::move(item);
    m_watchVideoToEquip = watchVideoToEquip;
    // Cleared first, so that a failed lookup cannot leave the previous item's descriptor paired
    // with the new item.
    m_itemInfo = nullptr;
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    if (m_item != nullptr && themes != nullptr)
    {
        m_itemInfo = themes->GetItemInformation(m_item);
    }
    if (m_itemInfo != nullptr)
    {
        if (Platform::Text* title = m_title.Get())
        {
            title->SetText(Core::Localisation::TextManager::Get(m_itemInfo->localisationKey));
        }
        if (Platform::Image* image = m_image.Get(); image != nullptr && !m_itemInfo->displayImage.empty())
        {
            // A picture that does not load leaves the plain shape (the image logs it).
            image->LoadSprite(m_itemInfo->displayImage);
        }
    }
    SetState();
    SetNotificationWidget();
}

// Without a descriptor or theme manager the cell keeps its present state and look. Otherwise
// ownership is tested before equipment, so an item the player does not own shows as locked even if
// it is marked equipped.
void InventoryItemCellBase::SetState()
{
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    if (m_itemInfo == nullptr || themes == nullptr)
    {
        return;
    }
    // A default item is never shown as locked: its ownership is not asked for.
    if (m_itemInfo->isDefault)
    {
        // The default stands in for its category while nothing of it is equipped.
        if (themes->IsItemEquipped(m_item) || !themes->IsDataForCategory(m_item))
        {
            SetEquipped();
        }
        else
        {
            SetUnlocked();
        }
        return;
    }
    if (!IsItemUnlocked(m_item))
    {
        SetLocked();
    }
    else if (themes->IsItemEquipped(m_item))
    {
        SetEquipped();
    }
    else
    {
        SetUnlocked();
    }
}

void InventoryItemCellBase::SetLocked()
{
    m_state = CellState::LOCKED;
    // Despite its name, this overlay is on only in the locked state; the other states switch it
    // off.
    Show(m_unlockedOverlay, true);
    Show(m_equippedOverlay, false);
    Show(m_titleLockedImage, true);
    ShowTitle(false);
    Show(m_equipButton, false);
    SetPictureAlpha(LOCKED_PICTURE_ALPHA);
}

void InventoryItemCellBase::SetUnlocked()
{
    m_state = CellState::UNLOCKED;
    Show(m_unlockedOverlay, false);
    Show(m_equippedOverlay, false);
    Show(m_titleLockedImage, false);
    ShowTitle(true);
    Show(m_equipButton, true);
    SetPictureAlpha(1.0f);
    // Set only in this state, the one that shows the equip button.
    Show(m_equipButtonVideoIcon, m_watchVideoToEquip);
}

void InventoryItemCellBase::SetEquipped()
{
    m_state = CellState::EQUIPPED;
    Show(m_unlockedOverlay, false);
    Show(m_equippedOverlay, true);
    Show(m_titleLockedImage, false);
    ShowTitle(true);
    Show(m_equipButton, false);
    SetPictureAlpha(1.0f);
}

// SetState never picks this state; it has to be set from outside, after Config, which would
// otherwise replace it. Presses do nothing in it, and the picture keeps its current alpha.
void InventoryItemCellBase::SetRewardScreen()
{
    m_state = CellState::REWARD;
    Show(m_unlockedOverlay, false);
    Show(m_equippedOverlay, false);
    Show(m_titleLockedImage, false);
    ShowTitle(true);
    Show(m_equipButton, false);
}

void InventoryItemCellBase::OnCellPressed()
{
    if (m_state == CellState::UNLOCKED)
    {
        CheckRewardVideoToEquip();
    }
}

// The video is asked for only if the cell wants one, the device is online and an ad is ready. If
// one of these fails, the item is equipped at once without a video.
void InventoryItemCellBase::CheckRewardVideoToEquip()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (Platform::App::IsInternetReachable() && m_watchVideoToEquip && ads != nullptr && ads->CanShowUserRequestedAd(EQUIP_VIDEO_LOCATION))
    {
        // The cell may be destroyed before the result arrives; the item is then not equipped.
        Platform::Ref<InventoryItemCellBase> self(this);
        ads->ShowUserRequestedAd(
            [self](VideoResult result) {
                if (InventoryItemCellBase* cell = self.Get())
                {
                    cell->OnVideoToEquipAdFinished(result);
                }
            },
            EQUIP_VIDEO_LOCATION);
        return;
    }
    EquipItem();
}

void InventoryItemCellBase::OnVideoToEquipAdFinished(VideoResult result)
{
    // Only a skipped video keeps the item back; a failed one does not cost the player the equip.
    if (result == VideoResult::Skipped)
    {
        return;
    }
    EquipItem();
}

void InventoryItemCellBase::EquipItem()
{
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    if (m_itemInfo == nullptr || themes == nullptr || !themes->EquipItem(m_item))
    {
        return;
    }
    // Reached only when the theme manager accepted the item, so a refusal changes no state and
    // sends no event. A further press is now ignored; the overlays are not touched here.
    m_state = CellState::EQUIPPED;
    UIEvents::SendItemEquipped(*m_itemInfo);
}

void InventoryItemCellBase::SetNotificationWidget()
{
    // An item without a client id has nothing to key the notification on, so the widget keeps its
    // earlier setup.
    if (m_item == nullptr || !m_item->clientID)
    {
        return;
    }
    if (auto* widget = Object()->GetComponentInChildren<Core::Notifications::NotificationWidget>(true))
    {
        widget->Configure({Core::Notifications::Notification{INVENTORY, *m_item->clientID}}, false);
    }
}

// A null item or a missing inventory manager counts as locked.
bool InventoryItemCellBase::IsItemUnlocked(const Item& item)
{
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    return item != nullptr && inventory != nullptr && inventory->GetPlayerOwnsInventoryItem(item);
}

void InventoryItemCellBase::Show(const Platform::Ref<Platform::RectTransform>& part, bool shown)
{
    if (Platform::RectTransform* rect = part.Get())
    {
        rect->Object()->SetActive(shown);
    }
}

void InventoryItemCellBase::ShowTitle(bool shown)
{
    if (Platform::Text* title = m_title.Get())
    {
        title->Object()->SetActive(shown);
    }
}

void InventoryItemCellBase::SetPictureAlpha(float alpha)
{
    if (Platform::Image* image = m_image.Get())
    {
        image->SetAlpha(alpha);
    }
}
