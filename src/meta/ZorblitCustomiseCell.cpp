/*
 * Derives one grid cell's state from the theme utilities and turns it into which parts show. The
 * state is stored, so ConfigState has to run before ConfigVisuals, which reads only the stored
 * value. A press goes from equipping to the callback and then back to this cell, whose state may
 * have been derived anew in between. Scene objects are held weakly, so parts that are missing or
 * destroyed are skipped.
 */
#include "meta/ZorblitCustomiseCell.h"

#include "meta/InventoryItemAccessor.h"
#include "meta/UnlockRequirement.h"
#include "meta/ZorblitThemeUtils.h"
#include "meta/objects/Product.h"
#include "platform/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"

namespace
{

std::weak_ptr<Platform::SceneObject> Hold(Platform::SceneObject* object)
{
    return object != nullptr ? object->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
}

// A destroyed object can still be referenced elsewhere, so a successful lock alone is not enough.
// The returned pointer does not own the object: use it at once and do not store it.
Platform::SceneObject* Live(const std::weak_ptr<Platform::SceneObject>& held)
{
    auto object = held.lock();
    return object != nullptr && !object->IsDestroyed() ? object.get() : nullptr;
}

void Show(const std::weak_ptr<Platform::SceneObject>& held, bool shown)
{
    if (Platform::SceneObject* object = Live(held))
    {
        object->SetActive(shown);
    }
}

void ShowImage(Platform::Image* image, bool shown)
{
    if (image != nullptr && image->Object() != nullptr)
    {
        image->Object()->SetActive(shown);
    }
}

} // namespace

int32_t ZorblitCustomiseCell::CellData::RewardVideoRequirement() const
{
    return product != nullptr && product->extraData != nullptr ? product->extraData->rewardVideoRequirement : 0;
}

void ZorblitCustomiseCell::SetParts(const Parts& parts)
{
    m_displayImage = parts.displayImage;
    m_lockedImage = parts.lockedImage;
    m_equipped = Hold(parts.equipped);
    m_freeIcon = Hold(parts.freeIcon);
    m_disabledState = Hold(parts.disabledState);
    m_videoCount = parts.videoCount;
}

void ZorblitCustomiseCell::ConfigState()
{
    const InventoryItemAccessor* item = m_cellData != nullptr ? m_cellData->itemAccessor : nullptr;
    ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance();
    if (item == nullptr || themes == nullptr)
    {
        m_cellState = CellState::LOCKED;
    }
    else if (themes->IsItemEquipped(*item))
    {
        m_cellState = CellState::EQUIPPED;
    }
    else
    {
        m_cellState = themes->IsItemUnlocked(*item) ? CellState::UNLOCKED : CellState::LOCKED;
    }
}

void ZorblitCustomiseCell::ConfigVisuals()
{
    const InventoryItemAccessor* item = m_cellData != nullptr ? m_cellData->itemAccessor : nullptr;
    // Loading only when the picture changes keeps a refresh cheap and logs a missing icon once;
    // both pictures share the one decoded sprite.
    if (item != nullptr && item->displayImage != m_shownPicture)
    {
        // Stored before the load, so a failed load is not tried again until the name changes.
        // Without a sprite both images keep what they had.
        m_shownPicture = item->displayImage;
        const std::shared_ptr<Platform::Sprite> sprite = m_shownPicture.empty() ? nullptr : Platform::Sprite::Load(m_shownPicture);
        for (Platform::Image* image : {m_displayImage.Get(), m_lockedImage.Get()})
        {
            if (image != nullptr && sprite != nullptr)
            {
                image->SetSprite(sprite);
            }
        }
    }
    const bool locked = m_cellState == CellState::LOCKED;
    // Each refresh clears the highlight. This is how the mark leaves the previously pressed cell
    // when another one is pressed.
    Show(m_disabledState, false);
    ShowImage(m_displayImage.Get(), !locked);
    ShowImage(m_lockedImage.Get(), locked);
    Show(m_equipped, m_cellState == CellState::EQUIPPED);
    const int32_t requirement = m_cellData != nullptr ? m_cellData->RewardVideoRequirement() : 0;
    // With a requirement of 3, a locked cell shows the video mark and an owned one hides it; with
    // 0 it stays hidden even while locked.
    Show(m_freeIcon, locked && requirement > 0);
    if (Platform::Text* count = m_videoCount.Get(); count != nullptr && locked && requirement > 0 && item != nullptr)
    {
        count->SetText(UnlockRequirement::Fraction(UnlockRequirement::WatchedVideos(item->clientID), requirement));
    }
}

void ZorblitCustomiseCell::OnCellPressed()
{
    // An EQUIPPED cell skips this step but still runs the callback, so pressing it brings its skin
    // to the top section.
    if (m_cellState == CellState::UNLOCKED && m_cellData != nullptr && m_cellData->itemAccessor != nullptr)
    {
        ZorblitThemeUtils::Instance()->EquipItem(*m_cellData->itemAccessor);
    }
    // The callback may rebuild what this cell shows; keep the data alive through it.
    const std::shared_ptr<CellData> data = m_cellData;
    if (m_pressedCallback)
    {
        m_pressedCallback(data);
    }
    // Has to follow the callback: a refresh in there hides the highlight and may change the state,
    // so both are settled only now.
    if (m_cellState == CellState::LOCKED)
    {
        Show(m_disabledState, true);
    }
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->Play(Core::Audio::AudioClips::BUTTON_POSITIVE(), 2, 0, true, false, {}, nullptr);
    }
}

void ZorblitCustomiseCell::Config(PressedCallback pressedCallback, std::shared_ptr<CellData> data)
{
    m_pressedCallback = std::move(pressedCallback);
    m_cellData = std::move(data);
    ConfigState();
    ConfigVisuals();
}

void ZorblitCustomiseCell::Refresh()
{
    ConfigState();
    ConfigVisuals();
}

// False also when the part was never set or has been destroyed.
bool ZorblitCustomiseCell::IsDisabledStateShown() const
{
    Platform::SceneObject* object = Live(m_disabledState);
    return object != nullptr && object->ActiveSelf();
}
